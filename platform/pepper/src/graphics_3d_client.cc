/*
 * Routes the browser's context-lost notice to a Graphics3DClient. The constructor registers one
 * shared C table with the module and registers this object under its instance.
 * Graphics3D_ContextLost then looks the object up by instance id and calls Graphics3DContextLost
 * on it.
 */
#include "ppapi/cpp/graphics_3d_client.h"

#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"

namespace pp {

namespace {

void Graphics3D_ContextLost(PP_Instance instance) {
  void* object = Instance::GetPerInstanceObject(instance, PPP_GRAPHICS_3D_INTERFACE);
  if (object) static_cast<Graphics3DClient*>(object)->Graphics3DContextLost();
}

const PPP_Graphics3D kGraphics3DClientInterface = {&Graphics3D_ContextLost};

}  // namespace

Graphics3DClient::Graphics3DClient(Instance* instance) : associated_instance_(instance) {
  if (Module* module = Module::Get()) module->AddPluginInterface(PPP_GRAPHICS_3D_INTERFACE, &kGraphics3DClientInterface);
  associated_instance_->AddPerInstanceObject(PPP_GRAPHICS_3D_INTERFACE, this);
}

// Removes the entry only if it still names this object, so a later client for the same instance
// stays registered.
Graphics3DClient::~Graphics3DClient() {
  associated_instance_->RemovePerInstanceObject(PPP_GRAPHICS_3D_INTERFACE, this);
}

}  // namespace pp
