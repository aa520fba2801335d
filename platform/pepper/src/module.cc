/*
 * Keeps the process's current Module in an atomic pointer and answers interface lookups. Browser
 * interfaces come through the function given at InternalInit, with a per-slot cache; plug-in
 * interfaces come from the table that AddPluginInterface fills. InternalInit must run before any
 * browser lookup can succeed.
 */
#include "ppapi/cpp/module.h"

#include <atomic>

#include "ppapi/c/ppb_core.h"

namespace pp {

namespace {
std::atomic<Module*> g_module{nullptr};
}  // namespace

Module::Module() { g_module.store(this); }

Module::~Module() {
  Module* self = this;
  // Clears the global only if it still points here, so destroying an older module leaves a newer
  // one registered.
  g_module.compare_exchange_strong(self, nullptr);
}

Module* Module::Get() { return g_module.load(); }

const void* Module::GetBrowserInterface(const char* interface_name) {
  return get_browser_interface_ ? get_browser_interface_(interface_name) : nullptr;
}

const void* Module::CachedBrowserInterface(size_t slot, const char* interface_name) {
  if (slot >= kInterfaceSlots) return GetBrowserInterface(interface_name);
  // The acquire load pairs with the release store below. A null answer is never stored, so a
  // missing interface is asked for again on each call.
  const void* cached = interface_cache_[slot].load(std::memory_order_acquire);
  if (cached) return cached;
  // Threads that race here ask alike and store the same answer.
  const void* offered = GetBrowserInterface(interface_name);
  if (offered) interface_cache_[slot].store(offered, std::memory_order_release);
  return offered;
}

Instance* Module::InstanceForPPInstance(PP_Instance instance) {
  auto found = current_instances_.find(instance);
  return found == current_instances_.end() ? nullptr : found->second;
}

void Module::AddPluginInterface(const std::string& interface_name, const void* vtable) {
  additional_interfaces_[interface_name] = vtable;
}

const void* Module::GetPluginInterface(const char* interface_name) {
  auto found = additional_interfaces_.find(interface_name);
  return found == additional_interfaces_.end() ? nullptr : found->second;
}

bool Module::InternalInit(PP_Module mod, PPB_GetInterface get_browser_interface) {
  pp_module_ = mod;
  get_browser_interface_ = get_browser_interface;
  auto* core = static_cast<const PPB_Core*>(GetBrowserInterface(PPB_CORE_INTERFACE));
  if (!core) return false;
  core_ = std::make_unique<Core>(core);
  return Init();
}

}  // namespace pp
