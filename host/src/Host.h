#ifndef HOST_HOST_H_
#define HOST_HOST_H_

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostEvent.h"
#include "MainLoop.h"
#include "ResourceTracker.h"
#include "VarTracker.h"
#include "ppapi/c/pp_instance.h"
#include "ppapi/c/pp_var.h"
#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"

namespace host {

class GraphicsHost;

// The plug-in's entry points, from a loaded library or linked in.
struct PluginEntryPoints {
  PP_InitializeModule_Func initialize = nullptr;
  PP_GetInterface_Func get_interface = nullptr;
  PP_ShutdownModule_Func shutdown = nullptr;
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The browser side of one plug-in module: loads it, offers it the browser
// interfaces, creates and destroys its elements, delivers page messages and
// view changes, runs its main thread, and records what it sends out.
//
// One host at a time per process (the browser interfaces are plain C
// functions). Every method runs on the thread that made the host, which is
// the plug-in's main thread; the interfaces the plug-in may call from other
// threads (vars, messaging, console, CallOnMainThread) are safe there.
class Host {
 public:
  Host();
  ~Host();

  static Host* Current();

  // Loads the plug-in library and initialises its module.
  bool LoadPlugin(const std::string& path, std::string* error);
  // Initialises a plug-in linked into this program.
  bool AttachPlugin(const PluginEntryPoints& entry_points, std::string* error);
  // PPP_ShutdownModule, then every callback still queued runs aborted.
  // Elements still present are not destroyed first: the module does that.
  void ShutdownModule();
  bool module_loaded() const { return module_loaded_; }

  // Creates an element; nullopt when the plug-in refuses it.
  std::optional<PP_Instance> Embed(const Attributes& attributes);
  // The browser destroys the element.
  void Remove(PP_Instance instance);
  bool IsAlive(PP_Instance instance) const;
  void ChangeView(PP_Instance instance, int32_t width, int32_t height);
  void LoseContext(PP_Instance instance);

  // Delivers a page message. The host keeps its own reference and releases
  // it after delivery.
  void PostToPlugin(PP_Instance instance, PP_Var message);
  void PostJsonToPlugin(PP_Instance instance, const nlohmann::json& message);

  void RunFor(std::chrono::milliseconds duration);
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  // What the plug-in sent out, in order.
  std::vector<HostEvent> Events() const;
  // Texts posted to the page, in order, optionally for one element.
  std::vector<std::string> PageTexts(PP_Instance instance = 0) const;
  void ClearEvents();
  // Also called for every event as it happens, on the thread it happens on.
  void SetEventSink(std::function<void(const HostEvent&)> sink);

  VarTracker& vars() { return vars_; }
  ResourceTracker& resources() { return resources_; }
  MainLoop& main_loop() { return main_loop_; }
  GraphicsHost* graphics() { return graphics_.get(); }
  double NowMs() const;

  // Called by the browser interfaces.
  const void* GetBrowserInterface(const char* name);
  // One of the plug-in's interfaces, or null.
  const void* GetPluginInterface(const char* name) const;
  void RecordEvent(HostEvent event);
  bool BindGraphics(PP_Instance instance, PP_Resource device);
  PP_Resource BoundGraphics(PP_Instance instance) const;

 private:
  bool Initialize(const PluginEntryPoints& entry_points, std::string* error);

  std::chrono::steady_clock::time_point start_;
  MainLoop main_loop_;
  VarTracker vars_;
  ResourceTracker resources_;
  std::unique_ptr<GraphicsHost> graphics_;

  void* library_ = nullptr;
  PluginEntryPoints entry_points_;
  bool module_loaded_ = false;
  const PPP_Instance* ppp_instance_ = nullptr;
  const PPP_Messaging* ppp_messaging_ = nullptr;

  PP_Instance next_instance_ = 1;
  struct InstanceRecord {
    PP_Resource bound_graphics = 0;
  };
  std::map<PP_Instance, InstanceRecord> instances_;

  mutable std::mutex events_mutex_;
  std::vector<HostEvent> events_;                        // guarded by events_mutex_
  std::function<void(const HostEvent&)> event_sink_;     // guarded by events_mutex_
};

}  // namespace host

#endif
