/*
 * Hosts one plug-in module as a browser would: it loads or attaches the module's entry points,
 * creates and removes its instances, passes views and messages in, and records what the plug-in
 * sends out as timestamped HostEvents. The browser interfaces are tables of free functions that
 * reach the live Host through g_host and forward to its var and resource tables; other names fall
 * through to the owned GraphicsHost. A caller constructs the Host, then calls LoadPlugin or
 * AttachPlugin, then Embed, and drives the main loop with RunFor or RunUntil. Events are kept
 * under a mutex.
 */
#include "Host.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "GraphicsHost.h"
#include "foundation_control.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/c/ppb_view.h"
#include "ppapi/c/ppp_input_event.h"

namespace host {

namespace {

// Holds the most recently constructed Host until its destructor clears it; Host::Current and the
// interface functions read it from here.
std::atomic<Host*> g_host{nullptr};

Host& H() { return *g_host.load(); }

// A view: the element's rectangle as of one change.
class ViewResource : public Resource {
 public:
  ViewResource(PP_Instance instance, PP_Rect rect) : Resource(Type::kView, instance), rect_(rect) {}
  const PP_Rect& rect() const { return rect_; }

 private:
  PP_Rect rect_;
};

// PPB_Core
void Core_AddRefResource(PP_Resource resource) { H().resources().AddRef(resource); }
void Core_ReleaseResource(PP_Resource resource) { H().resources().Release(resource); }
// GetTime answers wall-clock seconds since the epoch. GetTimeTicks answers seconds on the steady
// clock, whose origin is arbitrary, so it serves only for intervals.
PP_Time Core_GetTime() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
PP_TimeTicks Core_GetTimeTicks() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void Core_CallOnMainThread(int32_t delay, PP_CompletionCallback callback, int32_t result) {
  H().main_loop().PostCallback(delay, callback, result);
}
PP_Bool Core_IsMainThread() { return PP_FromBool(H().main_loop().IsMainThread()); }
const PPB_Core kCore = {&Core_AddRefResource, &Core_ReleaseResource, &Core_GetTime,
                        &Core_GetTimeTicks,   &Core_CallOnMainThread, &Core_IsMainThread};

// PPB_Var
void Var_AddRef(PP_Var var) { H().vars().AddRef(var); }
void Var_Release(PP_Var var) { H().vars().Release(var); }
// Null data gives the empty string whatever len says.
PP_Var Var_FromUtf8(const char* data, uint32_t len) {
  return H().vars().MakeString(std::string_view(data ? data : "", data ? len : 0));
}
const char* Var_ToUtf8(PP_Var var, uint32_t* len) { return H().vars().StringData(var, len); }
const PPB_Var kVar = {&Var_AddRef, &Var_Release, &Var_FromUtf8, &Var_ToUtf8};

// PPB_VarArray
PP_Var Array_Create() { return H().vars().MakeArray(); }
PP_Var Array_Get(PP_Var array, uint32_t index) { return H().vars().ArrayGet(array, index); }
PP_Bool Array_Set(PP_Var array, uint32_t index, PP_Var value) {
  return PP_FromBool(H().vars().ArraySet(array, index, value));
}
uint32_t Array_GetLength(PP_Var array) { return H().vars().ArrayLength(array); }
PP_Bool Array_SetLength(PP_Var array, uint32_t length) { return PP_FromBool(H().vars().ArraySetLength(array, length)); }
const PPB_VarArray kVarArray = {&Array_Create, &Array_Get, &Array_Set, &Array_GetLength, &Array_SetLength};

// PPB_VarDictionary
PP_Var Dict_Create() { return H().vars().MakeDictionary(); }
PP_Var Dict_Get(PP_Var dict, PP_Var key) { return H().vars().DictionaryGet(dict, key); }
PP_Bool Dict_Set(PP_Var dict, PP_Var key, PP_Var value) { return PP_FromBool(H().vars().DictionarySet(dict, key, value)); }
void Dict_Delete(PP_Var dict, PP_Var key) { H().vars().DictionaryDelete(dict, key); }
PP_Bool Dict_HasKey(PP_Var dict, PP_Var key) { return PP_FromBool(H().vars().DictionaryHasKey(dict, key)); }
PP_Var Dict_GetKeys(PP_Var dict) { return H().vars().DictionaryKeys(dict); }
const PPB_VarDictionary kVarDictionary = {&Dict_Create, &Dict_Get, &Dict_Set, &Dict_Delete, &Dict_HasKey, &Dict_GetKeys};

// PPB_Messaging
void Messaging_PostMessage(PP_Instance instance, PP_Var message) {
  // Strings stay text; any other var is stored as JSON with is_text false, and PageTexts later
  // dumps it back to text.
  HostEvent event;
  event.kind = HostEvent::Kind::kPage;
  event.instance = instance;
  if (message.type == PP_VARTYPE_STRING) {
    event.text = H().vars().StringValue(message);
  } else {
    event.is_text = false;
    event.value = H().vars().ToJson(message);
  }
  H().RecordEvent(std::move(event));
}
const PPB_Messaging kMessaging = {&Messaging_PostMessage};

// PPB_Console
const char* LevelName(PP_LogLevel level) {
  switch (level) {
    case PP_LOGLEVEL_TIP: return "tip";
    case PP_LOGLEVEL_LOG: return "log";
    case PP_LOGLEVEL_WARNING: return "warning";
    case PP_LOGLEVEL_ERROR: return "error";
  }
  return "log";
}
void Console_Log(PP_Instance instance, PP_LogLevel level, PP_Var value) {
  HostEvent event;
  event.kind = HostEvent::Kind::kConsole;
  event.instance = instance;
  event.level = LevelName(level);
  event.text = value.type == PP_VARTYPE_STRING ? H().vars().StringValue(value) : H().vars().ToJson(value).dump();
  H().RecordEvent(std::move(event));
}
void Console_LogWithSource(PP_Instance instance, PP_LogLevel level, PP_Var, PP_Var value) {
  Console_Log(instance, level, value);
}
const PPB_Console kConsole = {&Console_Log, &Console_LogWithSource};

// PPB_Instance
PP_Bool Instance_BindGraphics(PP_Instance instance, PP_Resource device) {
  return PP_FromBool(H().BindGraphics(instance, device));
}
PP_Bool Instance_IsFullFrame(PP_Instance) { return PP_FALSE; }
const PPB_Instance kInstance = {&Instance_BindGraphics, &Instance_IsFullFrame};

// PPB_View
const ViewResource* ViewFor(PP_Resource resource) {
  return H().resources().GetAs<ViewResource>(resource, Resource::Type::kView);
}
PP_Bool View_IsView(PP_Resource resource) { return PP_FromBool(ViewFor(resource) != nullptr); }
PP_Bool View_GetRect(PP_Resource resource, PP_Rect* rect) {
  const ViewResource* view = ViewFor(resource);
  if (!view || !rect) return PP_FALSE;
  *rect = view->rect();
  return PP_TRUE;
}
PP_Bool View_True(PP_Resource resource) { return PP_FromBool(ViewFor(resource) != nullptr); }
PP_Bool View_IsFullscreen(PP_Resource) { return PP_FALSE; }
// The whole element counts as visible: the clip starts at 0, 0 and has the view's size.
PP_Bool View_GetClipRect(PP_Resource resource, PP_Rect* clip) {
  const ViewResource* view = ViewFor(resource);
  if (!view || !clip) return PP_FALSE;
  *clip = PP_Rect{{0, 0}, view->rect().size};
  return PP_TRUE;
}
// The initialisation is positional, so the order must follow the members of PPB_View; View_True
// fills both visibility slots, so any view reads as visible.
const PPB_View kView = {&View_IsView, &View_GetRect, &View_IsFullscreen, &View_True, &View_True, &View_GetClipRect};

// The lookup handed to the plug-in; it answers null once no host is current instead of
// dereferencing g_host.
const void* BrowserGetInterface(const char* name) { return g_host.load() ? H().GetBrowserInterface(name) : nullptr; }

}  // namespace

// Publishes this host as current, then installs taps that record each distributed notification's
// name and each opened URL as an event; the URL tap answers true for every URL. Both taps capture
// this, so the destructor removes them.
Host::Host() : start_(std::chrono::steady_clock::now()), graphics_(std::make_unique<GraphicsHost>(this)) {
  g_host.store(this);
  // What the plug-in sends to the host application leaves the process; the
  // host records it like everything else the plug-in sends out.
  ns::control::SetDistributedNotificationTap([this](const ns::Notification& notification) {
    HostEvent event;
  event.kind = HostEvent::Kind::kNotification;
    event.text = notification.name;
    RecordEvent(std::move(event));
  });
  ns::control::SetOpenURLTap([this](const std::string& url) {
    HostEvent event;
  event.kind = HostEvent::Kind::kOpenUrl;
    event.text = url;
    RecordEvent(std::move(event));
    return true;
  });
}

// Shuts the module down first, while g_host still names this host, then aborts what is left queued
// and removes the taps that capture this before g_host is cleared.
Host::~Host() {
  if (module_loaded_) ShutdownModule();
  main_loop_.AbortPending();
  ns::control::SetDistributedNotificationTap(nullptr);
  ns::control::SetOpenURLTap(nullptr);
  // The library stays mapped: its code may still be named by threads or
  // static destructors the plug-in left behind.
  g_host.store(nullptr);
}

Host* Host::Current() { return g_host.load(); }

double Host::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

// The fixed browser interfaces are matched first; any other name goes to GraphicsHost, which may
// answer null.
const void* Host::GetBrowserInterface(const char* name) {
  static const std::map<std::string, const void*> kInterfaces = {
      {PPB_CORE_INTERFACE, &kCore},
      {PPB_VAR_INTERFACE, &kVar},
      {PPB_VAR_ARRAY_INTERFACE, &kVarArray},
      {PPB_VAR_DICTIONARY_INTERFACE, &kVarDictionary},
      {PPB_MESSAGING_INTERFACE, &kMessaging},
      {PPB_CONSOLE_INTERFACE, &kConsole},
      {PPB_INSTANCE_INTERFACE, &kInstance},
      {PPB_VIEW_INTERFACE, &kView},
  };
  if (!name) return nullptr;
  auto found = kInterfaces.find(name);
  if (found != kInterfaces.end()) return found->second;
  return graphics_->GetInterface(name);
}

// Null before a module is loaded and after it is shut down.
const void* Host::GetPluginInterface(const char* name) const {
  return module_loaded_ && entry_points_.get_interface ? entry_points_.get_interface(name) : nullptr;
}

// RTLD_NOW binds every symbol at load, so unresolved symbols fail here rather than on first call.
// RTLD_LOCAL keeps the plug-in's symbols out of later lookups by other libraries. A missing entry
// point stays null, and Initialize names it.
bool Host::LoadPlugin(const std::string& path, std::string* error) {
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    if (error) *error = std::string("cannot load plug-in: ") + dlerror();
    return false;
  }
  PluginEntryPoints entry_points;
  entry_points.initialize = reinterpret_cast<PP_InitializeModule_Func>(dlsym(library_, "PPP_InitializeModule"));
  entry_points.get_interface = reinterpret_cast<PP_GetInterface_Func>(dlsym(library_, "PPP_GetInterface"));
  entry_points.shutdown = reinterpret_cast<PP_ShutdownModule_Func>(dlsym(library_, "PPP_ShutdownModule"));
  if (Initialize(entry_points, error)) return true;
  // Say which file it was: a host may be handed the wrong one.
  if (error) *error = path + ": " + *error;
  return false;
}

bool Host::AttachPlugin(const PluginEntryPoints& entry_points, std::string* error) {
  return Initialize(entry_points, error);
}

// Each missing entry point is named, for example "PPP_GetInterface, PPP_ShutdownModule", before
// anything is called. The module gets id 1 and BrowserGetInterface. module_loaded_ is set as soon
// as initialization succeeds, so even when PPP_Instance is missing and false is returned, the
// destructor still calls the shutdown entry point. PPP_Messaging may be absent.
bool Host::Initialize(const PluginEntryPoints& entry_points, std::string* error) {
  std::string missing;
  for (const auto& [present, name] : {std::pair{entry_points.initialize != nullptr, "PPP_InitializeModule"},
                                      std::pair{entry_points.get_interface != nullptr, "PPP_GetInterface"},
                                      std::pair{entry_points.shutdown != nullptr, "PPP_ShutdownModule"}}) {
    if (!present) missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (!missing.empty()) {
    if (error) *error = "the plug-in lacks the entry point " + missing;
    return false;
  }
  entry_points_ = entry_points;
  const int32_t result = entry_points_.initialize(1, &BrowserGetInterface);
  if (result != PP_OK) {
    if (error) *error = "PPP_InitializeModule failed with " + std::to_string(result);
    return false;
  }
  module_loaded_ = true;
  ppp_instance_ = static_cast<const PPP_Instance*>(entry_points_.get_interface(PPP_INSTANCE_INTERFACE));
  ppp_messaging_ = static_cast<const PPP_Messaging*>(entry_points_.get_interface(PPP_MESSAGING_INTERFACE));
  if (!ppp_instance_) {
    if (error) *error = "the plug-in does not offer " PPP_INSTANCE_INTERFACE;
    return false;
  }
  return true;
}

// Instances are forgotten without DidDestroy calls, and the module is marked unloaded before the
// queue is flushed, so IsAlive and GetPluginInterface already fail for whatever runs during the
// abort.
void Host::ShutdownModule() {
  if (!module_loaded_) return;
  entry_points_.shutdown();
  module_loaded_ = false;
  instances_.clear();
  // Held swaps complete aborted with everything else still queued.
  graphics_->HoldSwaps(false);
  main_loop_.AbortPending();
}

// Ids count up from next_instance_ and are never reused, even after a refused DidCreate. The
// record is added before DidCreate so that calls made from inside it, such as CreateContext and
// BindGraphics, find the instance alive. The name and value pointers borrow from attributes and
// are valid only during the call.
std::optional<PP_Instance> Host::Embed(const Attributes& attributes) {
  if (!module_loaded_ || !ppp_instance_) return std::nullopt;
  const PP_Instance instance = next_instance_++;
  std::vector<const char*> names;
  std::vector<const char*> values;
  for (const auto& [name, value] : attributes) {
    names.push_back(name.c_str());
    values.push_back(value.c_str());
  }
  instances_[instance] = InstanceRecord{};
  const bool created = PP_ToBool(ppp_instance_->DidCreate(instance, static_cast<uint32_t>(attributes.size()),
                                                          names.data(), values.data()));
  if (!created) {
    instances_.erase(instance);
    return std::nullopt;
  }
  return instance;
}

// Because the record is erased first, IsAlive is already false inside DidDestroy; an unknown
// instance is not reported to the plug-in.
void Host::Remove(PP_Instance instance) {
  if (!module_loaded_ || instances_.erase(instance) == 0) return;
  ppp_instance_->DidDestroy(instance);
}

bool Host::IsAlive(PP_Instance instance) const { return instances_.count(instance) != 0; }

// Each change makes a new view resource, and the host drops its own reference after DidChangeView,
// so a plug-in that keeps the view past the call must AddRef it.
void Host::ChangeView(PP_Instance instance, int32_t width, int32_t height) {
  if (!module_loaded_ || !IsAlive(instance)) return;
  const PP_Resource view =
      resources_.Add(std::make_unique<ViewResource>(instance, PP_Rect{{0, 0}, {width, height}}));
  ppp_instance_->DidChangeView(instance, view);
  resources_.Release(view);
}

void Host::LoseContext(PP_Instance instance) {
  if (module_loaded_ && IsAlive(instance)) graphics_->LoseContext(instance);
}

// The host consumes the caller's reference to message and releases it whether or not the message
// was delivered.
void Host::PostToPlugin(PP_Instance instance, PP_Var message) {
  if (module_loaded_ && IsAlive(instance) && ppp_messaging_) ppp_messaging_->HandleMessage(instance, message);
  vars_.Release(message);
}

void Host::PostJsonToPlugin(PP_Instance instance, const nlohmann::json& message) {
  PostToPlugin(instance, vars_.FromJson(message));
}

void Host::RunFor(std::chrono::milliseconds duration) {
  main_loop_.RunUntilTime(ns::control::Now() + duration);
}

bool Host::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return main_loop_.RunUntil(done, timeout);
}

// Stamps the event with milliseconds since the Host was made. The sink runs under the same
// non-recursive mutex before the event is stored, so a sink must not call RecordEvent, Events or
// the other methods that take the lock.
void Host::RecordEvent(HostEvent event) {
  event.t_ms = NowMs();
  std::lock_guard<std::mutex> lock(events_mutex_);
  if (event_sink_) event_sink_(event);
  events_.push_back(std::move(event));
}

std::vector<HostEvent> Host::Events() const {
  std::lock_guard<std::mutex> lock(events_mutex_);
  return events_;
}

// Instance 0 collects page messages from every element; JSON values are dumped to text.
std::vector<std::string> Host::PageTexts(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(events_mutex_);
  std::vector<std::string> texts;
  for (const HostEvent& event : events_) {
    if (event.kind == HostEvent::Kind::kPage && (instance == 0 || event.instance == instance)) {
      texts.push_back(event.is_text ? event.text : event.value.dump());
    }
  }
  return texts;
}

void Host::ClearEvents() {
  std::lock_guard<std::mutex> lock(events_mutex_);
  events_.clear();
}

void Host::SetEventSink(std::function<void(const HostEvent&)> sink) {
  std::lock_guard<std::mutex> lock(events_mutex_);
  event_sink_ = std::move(sink);
}

// Device 0 unbinds. Any other device must be a 3D context made for this same instance; otherwise
// the binding is left unchanged.
bool Host::BindGraphics(PP_Instance instance, PP_Resource device) {
  auto found = instances_.find(instance);
  if (found == instances_.end()) return false;
  if (device != 0) {
    const Resource* graphics = resources_.Get(device, Resource::Type::kGraphics3D);
    if (!graphics || graphics->instance() != instance) return false;
  }
  found->second.bound_graphics = device;
  return true;
}

// Answers 0 for an unknown element or one with nothing bound.
PP_Resource Host::BoundGraphics(PP_Instance instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? 0 : found->second.bound_graphics;
}

}  // namespace host
