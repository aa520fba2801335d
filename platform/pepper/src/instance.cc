/*
 * Implements Instance's calls to the browser and its per-instance object table. Each browser call
 * looks up its interface through the module's cache and does nothing, or answers false, when the
 * interface is missing. AddPerInstanceObject and RemovePerInstanceObject keep one object per
 * interface name. The static GetPerInstanceObject finds that object from a browser instance id
 * through the module's list of live instances.
 */
#include "ppapi/cpp/instance.h"

#include "interfaces.h"
#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/instance_handle.h"

namespace pp {

// A null Instance gives the handle 0.
InstanceHandle::InstanceHandle(Instance* instance) : pp_instance_(instance ? instance->pp_instance() : 0) {}

Instance::Instance(PP_Instance instance) : pp_instance_(instance) {}

Instance::~Instance() = default;

void Instance::DidChangeView(const View& view) { DidChangeView(view.GetRect(), view.GetClipRect()); }

bool Instance::BindGraphics(const Graphics3D& graphics) {
  auto* instance = internal::Get<PPB_Instance>(PPB_INSTANCE_INTERFACE);
  return instance && PP_ToBool(instance->BindGraphics(pp_instance_, graphics.pp_resource()));
}

void Instance::PostMessage(const Var& message) {
  if (auto* messaging = internal::Get<PPB_Messaging>(PPB_MESSAGING_INTERFACE)) {
    messaging->PostMessage(pp_instance_, message.pp_var());
  }
}

void Instance::LogToConsole(PP_LogLevel level, const Var& value) {
  if (auto* console = internal::Get<PPB_Console>(PPB_CONSOLE_INTERFACE)) {
    console->Log(pp_instance_, level, value.pp_var());
  }
}

void Instance::AddPerInstanceObject(const std::string& interface_name, void* object) {
  // A second object under the same name replaces the first.
  interface_name_to_objects_[interface_name] = object;
}

void Instance::RemovePerInstanceObject(const std::string& interface_name, void* object) {
  auto found = interface_name_to_objects_.find(interface_name);
  if (found != interface_name_to_objects_.end() && found->second == object) interface_name_to_objects_.erase(found);
}

void* Instance::GetPerInstanceObject(PP_Instance pp_instance, const std::string& interface_name) {
  Module* module = Module::Get();
  // The result is null when there is no module or the id names no live instance, so a late browser
  // call reaches no object.
  Instance* instance = module ? module->InstanceForPPInstance(pp_instance) : nullptr;
  if (!instance) return nullptr;
  auto found = instance->interface_name_to_objects_.find(interface_name);
  return found == instance->interface_name_to_objects_.end() ? nullptr : found->second;
}

}  // namespace pp
