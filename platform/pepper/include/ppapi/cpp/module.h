#ifndef PPAPI_CPP_MODULE_H_
#define PPAPI_CPP_MODULE_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "ppapi/c/pp_instance.h"
#include "ppapi/c/pp_module.h"
#include "ppapi/c/ppb.h"
#include "ppapi/cpp/core.h"

namespace pp {

class Instance;

// The plug-in module: one per process, made by pp::CreateModule when the
// browser initialises the plug-in. Lives on the main thread; Get() may be
// read from any thread.
//
// The entry points and the browser-facing instance calls (the module glue)
// belong to the plug-in, which defines them in its own module.cc.
class Module {
 public:
  using InstanceMap = std::map<PP_Instance, Instance*>;

  Module();
  virtual ~Module();

  // The module of this process, or null before initialisation and after
  // shutdown.
  static Module* Get();

  // Called by the glue once the browser's core interface is known.
  virtual bool Init() { return true; }

  // Makes the element for a new plug-in instance from its attributes
  // (argc names and values, lent for the call), or answers null.
  virtual Instance* CreateInstance(PP_Instance instance, uint32_t argc, const char* argn[], const char* argv[]) = 0;

  // Disposes of an element the browser destroys. Answers 0 when the module
  // has disposed of it itself, -1 when the caller must delete it.
  virtual int32_t DestroyInstance(Instance* instance) { return -1; }

  PP_Module pp_module() const { return pp_module_; }
  PPB_GetInterface get_browser_interface() const { return get_browser_interface_; }
  Core* core() { return core_.get(); }

  // Null when the browser does not offer the interface.
  const void* GetBrowserInterface(const char* interface_name);
  // The same, asked of the browser once per slot (one slot per interface)
  // and remembered once offered: the class library asks on every call.
  const void* CachedBrowserInterface(size_t slot, const char* interface_name);
  static constexpr size_t kInterfaceSlots = 16;

  Instance* InstanceForPPInstance(PP_Instance instance);
  // The glue's record of live elements, by instance id.
  InstanceMap current_instances_;

  // Plug-in interfaces that parts of the class library add (the 3D client).
  void AddPluginInterface(const std::string& interface_name, const void* vtable);
  const void* GetPluginInterface(const char* interface_name);

  // Sets the browser side up; false when the core interface is missing or
  // Init fails.
  bool InternalInit(PP_Module mod, PPB_GetInterface get_browser_interface);

 private:
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  PP_Module pp_module_ = 0;
  PPB_GetInterface get_browser_interface_ = nullptr;
  std::unique_ptr<Core> core_;
  std::map<std::string, const void*> additional_interfaces_;
  std::array<std::atomic<const void*>, kInterfaceSlots> interface_cache_{};
};

// Defined by the plug-in: its module object.
Module* CreateModule();

}  // namespace pp

#endif
