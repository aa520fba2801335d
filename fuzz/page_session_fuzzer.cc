// Plays a short page session chosen by the bytes (PageSession.h) against
// the real QxRTCPlugin.so in the page host: an engine element of some
// engine type, page messages, sim steps (failures included), video elements
// made, resized, losing their context and removed, and simulated time, so
// that the run-loop pump, the engines' callbacks and the timers run. After
// each session everything is torn down and checked: every text posted to
// the page is a strict JSON object, no page value or resource is left
// alive, and the stand-ins are back where a fresh process starts them.
// Whenever an engine element is gone, nothing of it may go on in the
// engines (LeftBehind.h); while one lives, what its engine does must follow
// what the page told it (its mute, its camera word, its remote views), as
// read from the messages sent, not from the plug-in's answers.
//
// scripts/test runs it for a minute; README.md says how to run it longer.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/UserDefaults.h"
#include "Graphics3DResource.h"
#include "Host.h"
#include "LeftBehind.h"
#include "PageSession.h"
#include "SimRouter.h"
#include "agora_control.h"
#include "foundation_control.h"
#include "media_control.h"
#include "simulated_clock.h"
#include "zelt_control.h"

namespace {

using fuzz::Step;
using fuzz::Value;

// Real time the engines' own threads get after simulated time moves: they
// wake at once, but must run what fell due before the session goes on.
constexpr auto kSettle = std::chrono::milliseconds(1);
constexpr int64_t kMaxAdvanceMs = 10000;
constexpr int64_t kMaxSessionMs = 30000;
// Small views keep each session's drawing cheap.
constexpr int64_t kMinViewSide = -16;
constexpr int64_t kMaxViewSide = 160;
constexpr size_t kMaxElements = 10;
// Real time a due frame of the placeholder may take to arrive.
constexpr auto kPushWait = std::chrono::seconds(10);

// Calls the sim step "fail" can make fail, by engine; each session ends by
// letting all of them succeed again.
const std::vector<std::pair<const char*, std::vector<const char*>>> kFailingCalls = {
    {"agora", {"enableVideo", "enableAudioVolumeIndication", "joinChannel", "startPreview", "setDevice"}},
    {"zelt", {"createEngine", "joinRoom", "startPreview", "setDevice"}}};

// With BRINDLE_FUZZ_TRACE set, each session's steps and what the plug-in
// sent out go to standard error: the way to read a crashing input.
const bool g_trace = std::getenv("BRINDLE_FUZZ_TRACE") != nullptr;

// At the page host's time of the step or event.
void Trace(double t_ms, const char* what, const std::string& detail) {
  if (g_trace) std::fprintf(stderr, "%8.1f ms %s %s\n", t_ms, what, detail.c_str());
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "page_session_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

void FailOnAny(const char* what, const std::vector<std::string>& wrong) {
  if (wrong.empty()) return;
  std::string detail;
  for (const std::string& line : wrong) detail += (detail.empty() ? "" : "; ") + line;
  Fail(what, detail);
}

constexpr const char* kEngineMimeType = "application/x-rtc-engine";
constexpr const char* kVideoMimeType = "application/x-rtc-video";

// Attributes reach the plug-in as C texts: up to a first NUL.
std::string CText(const std::string& text) { return text.c_str(); }

// Whether the plug-in makes an engine element of these attributes: the
// last "type" naming one of its kinds decides.
bool NamesEngineElement(const std::vector<std::pair<std::string, std::string>>& attributes) {
  bool engine = false;
  for (const auto& [name, value] : attributes) {
    if (CText(name) != "type") continue;
    if (CText(value) == kEngineMimeType) engine = true;
    if (CText(value) == kVideoMimeType) engine = false;
  }
  return engine;
}

constexpr const char* kCameraMark = "Cam";

// A video element's user and stream mark as the plug-in takes them: the
// last "uid" attribute, and the last "stream" attribute, else the camera's.
struct ViewAttributes {
  std::string uid;
  std::string mark = kCameraMark;
  int engine = 0;  // the engine element it was made under, which takes it along
};
ViewAttributes OfView(const std::vector<std::pair<std::string, std::string>>& attributes) {
  ViewAttributes view;
  for (const auto& [name, value] : attributes) {
    if (CText(name) == "uid") view.uid = CText(value);
    if (CText(name) == "stream") view.mark = CText(value);
  }
  return view;
}

bool IsUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// A page value as the plug-in receives it, in JSON: a text that is not
// UTF-8 arrives as null, an entry under such a key not at all, and the
// kinds JSON lacks read as null does.
nlohmann::json AsReceived(const Value& value) {
  switch (value.kind) {
    case Value::Kind::kBool: return value.flag;
    case Value::Kind::kInt: return value.integer;
    case Value::Kind::kDouble: return value.real;
    case Value::Kind::kText: return IsUtf8(value.text) ? nlohmann::json(value.text) : nlohmann::json();
    case Value::Kind::kDictionary: {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [key, item] : value.entries) {
        if (IsUtf8(key)) object[key] = AsReceived(item);
      }
      return object;
    }
    case Value::Kind::kArray: {
      nlohmann::json array = nlohmann::json::array();
      for (const Value& item : value.elements) array.push_back(AsReceived(item));
      return array;
    }
    default: return nullptr;
  }
}

// The page message a command or post step sends, as the plug-in receives it.
nlohmann::json MessageOf(const Step& step) {
  if (step.kind == Step::Kind::kPost) return AsReceived(step.value);
  Value::Entry command{"command", {}};
  command.value.kind = Value::Kind::kText;
  command.value.text = step.name;
  Value message = step.value;
  message.kind = Value::Kind::kDictionary;
  message.entries.insert(message.entries.begin(), command);
  return AsReceived(message);
}

// Whether a text is the plug-in's answer that a command of that name was done.
bool Done(const std::string& text, const char* command) {
  const nlohmann::json answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return answer.is_object() && answer.value("command", nlohmann::json()) == command &&
         answer.value("status", nlohmann::json()) == 0;
}

// Frames of the placeholder come once a period of this.
constexpr int64_t kPushPeriodMs = 67;

// What lives for the whole run: one browser side, the plug-in library
// loaded once (each session initialises and shuts down its module).
struct Browser {
  host::Host host;
  host::SimRouter sim;
  host::PluginEntryPoints plugin;
};

Browser* g_browser = nullptr;

host::PluginEntryPoints LoadPlugin(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) Fail("cannot load the plug-in", dlerror());
  host::PluginEntryPoints entry_points;
  entry_points.initialize = reinterpret_cast<PP_InitializeModule_Func>(dlsym(library, "PPP_InitializeModule"));
  entry_points.get_interface = reinterpret_cast<PP_GetInterface_Func>(dlsym(library, "PPP_GetInterface"));
  entry_points.shutdown = reinterpret_cast<PP_ShutdownModule_Func>(dlsym(library, "PPP_ShutdownModule"));
  return entry_points;
}

PP_Var ToVar(host::VarTracker& vars, const Value& value);

void Set(host::VarTracker& vars, PP_Var dict, const std::string& key, PP_Var item) {
  PP_Var k = vars.MakeString(key);
  vars.DictionarySet(dict, k, item);
  vars.Release(k);
  vars.Release(item);
}

// Numbers as the page host makes them from JSON: int32 when they fit.
PP_Var NumberVar(int64_t number) {
  if (number == static_cast<int32_t>(number)) return PP_MakeInt32(static_cast<int32_t>(number));
  return PP_MakeDouble(static_cast<double>(number));
}

PP_Var ToVar(host::VarTracker& vars, const Value& value) {
  switch (value.kind) {
    case Value::Kind::kUndefined: return PP_MakeUndefined();
    case Value::Kind::kNull: return PP_MakeNull();
    case Value::Kind::kBool: return PP_MakeBool(PP_FromBool(value.flag));
    case Value::Kind::kInt: return NumberVar(value.integer);
    case Value::Kind::kDouble: return PP_MakeDouble(value.real);
    case Value::Kind::kText: return vars.MakeString(value.text);
    case Value::Kind::kDictionary: {
      PP_Var dict = vars.MakeDictionary();
      for (const auto& [key, item] : value.entries) Set(vars, dict, key, ToVar(vars, item));
      return dict;
    }
    case Value::Kind::kArray: {
      PP_Var array = vars.MakeArray();
      for (uint32_t i = 0; i < value.elements.size(); ++i) {
        PP_Var element = ToVar(vars, value.elements[i]);
        vars.ArraySet(array, i, element);
        vars.Release(element);
      }
      return array;
    }
    case Value::Kind::kObject: return vars.MakeObject();
    case Value::Kind::kArrayBuffer: return vars.MakeArrayBuffer({1, 2});
  }
  return PP_MakeUndefined();
}

class SessionPlayer {
 public:
  explicit SessionPlayer(Browser& browser) : browser_(browser), host_(browser.host) {}

  void Play(const fuzz::Session& session) {
    std::string error;
    if (!host_.AttachPlugin(browser_.plugin, &error)) Fail("the module does not start", error);
    Embed({{"type", kEngineMimeType}, {"enginetype", session.engine_type}});
    for (const Step& step : session.steps) {
      Run(step);
      CheckWords();
    }
    Trace(host_.NowMs(), "teardown", "");
    TearDown(session.teardown);
    FailOnAny("the session left behind", session_checks::LeftBehindOnceSettled(host_));
  }

 private:
  void Run(const Step& step) {
    if (g_trace) Trace(host_.NowMs(), "step", Describe(step));
    const std::string command = IsCommandToEngine(step) ? session_checks::PageText(MessageOf(step), "command") : "";
    const bool preview = command == "previewRemote" || command == "preview";
    const size_t events_before = preview ? host_.Events().size() : 0;
    std::optional<session_checks::Camera> before;
    if (IsAboutAnotherView(step)) before = session_checks::LocalCamera();
    Play(step);
    if (before) {
      zelt::control::FlushDue();
      const session_checks::Camera after = session_checks::LocalCamera();
      if (!(after == *before)) {
        Fail("a step about another view changed the camera", session_checks::CameraChange(*before, after));
      }
    }
    if (!preview) return;
    if (AnsweredDone(command, events_before)) {
      CheckPreview(step, command);
    } else if (command == "preview") {
      words_.PreviewFailed(static_cast<uint32_t>(session_checks::PageInt(MessageOf(step), "uid")));
    }
  }

  // A remote preview, or the removal of a video element that cannot be the
  // one the camera draws into.
  bool IsAboutAnotherView(const Step& step) const {
    if (step.kind == Step::Kind::kCommand || step.kind == Step::Kind::kPost) {
      return session_checks::PageText(MessageOf(step), "command") == "previewRemote";
    }
    if (step.kind != Step::Kind::kRemove || elements_.empty()) return false;
    const std::optional<ViewAttributes>& view = views_[step.element % views_.size()];
    return view && !words_.MayBeTheCamerasView(view->uid, view->mark);
  }

  bool IsCommandToEngine(const Step& step) const {
    return (step.kind == Step::Kind::kCommand || step.kind == Step::Kind::kPost) && engine_ != 0 &&
           Element(step.element) == engine_;
  }

  // Whether the engine element answered since that a command of this name
  // was done.
  bool AnsweredDone(const std::string& command, size_t events_before) const {
    const std::vector<host::HostEvent> events = host_.Events();
    return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(events_before), events.end(),
                       [&](const host::HostEvent& event) {
                         return event.kind == host::HostEvent::Kind::kPage && event.is_text &&
                                event.instance == engine_ && Done(event.text, command.c_str());
                       });
  }

  // A remote preview answered as done draws the stream it names; a local
  // one takes the role it names.
  void CheckPreview(const Step& step, const std::string& command) {
    // A join reported by now has reached the adapter.
    zelt::control::FlushDue();
    const nlohmann::json message = MessageOf(step);
    if (command == "preview") {
      const bool guest = (session_checks::PageInt(message, "isGuest") & 0xFF) != 0;
      FailOnAny("a preview does not take its role", session_checks::PreviewRoleNotTaken(guest));
      return;
    }
    const nlohmann::json uid = message.value("uid", nlohmann::json());
    const nlohmann::json mark = message.value("streamMark", nlohmann::json());
    // Other readings of the user are the plug-in's own business.
    if (!uid.is_number_integer() || uid.get<int64_t>() <= 0 || uid.get<int64_t>() > INT32_MAX || !mark.is_string()) {
      return;
    }
    FailOnAny("a remote preview draws nothing",
              session_checks::RemotePreviewNotSubscribed(static_cast<uint32_t>(uid.get<int64_t>()),
                                                         session_checks::CutMark(mark.get<std::string>())));
  }

  void Play(const Step& step) {
    switch (step.kind) {
      case Step::Kind::kCommand: {
        if (IsCommandToEngine(step)) words_.Command(MessageOf(step));
        PP_Var message = host_.vars().MakeDictionary();
        Set(host_.vars(), message, "command", host_.vars().MakeString(step.name));
        for (const auto& [key, item] : step.value.entries) Set(host_.vars(), message, key, ToVar(host_.vars(), item));
        host_.PostToPlugin(Element(step.element), message);
        break;
      }
      case Step::Kind::kPost:
        if (IsCommandToEngine(step)) words_.Command(MessageOf(step));
        host_.PostToPlugin(Element(step.element), ToVar(host_.vars(), step.value));
        break;
      case Step::Kind::kSim: {
        nlohmann::json sim = fuzz::ToJson(step.value);
        sim["sim"] = step.name;
        browser_.sim.Dispatch(sim, host_);  // a refused step is the stand-in's answer, nothing more
        break;
      }
      case Step::Kind::kEmbed:
        if (elements_.size() < kMaxElements) Embed(step.attributes);
        break;
      case Step::Kind::kRemove: Remove(Element(step.element)); break;
      case Step::Kind::kView:
        host_.ChangeView(Element(step.element), ViewSide(step.width), ViewSide(step.height));
        break;
      case Step::Kind::kLoseContext: host_.LoseContext(Element(step.element)); break;
      case Step::Kind::kAdvance: Advance(step.ms); break;
    }
  }

  static std::string Describe(const Step& step) {
    nlohmann::json json = {{"kind", static_cast<int>(step.kind)}, {"element", step.element}, {"name", step.name},
                           {"value", fuzz::ToJson(step.value)}, {"attributes", step.attributes},
                           {"width", step.width}, {"height", step.height}, {"ms", step.ms}};
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  // The element by creation order; 0 (no element) for one the plug-in
  // refused.
  PP_Instance Element(uint8_t index) const { return elements_[index % elements_.size()].value_or(0); }

  // Small, to keep drawing cheap; but a side no drawing surface can have
  // stays as it is, since nothing is ever drawn at that size.
  static int32_t ViewSide(int64_t side) {
    if (side > host::Graphics3DResource::kMaxBufferSize) {
      return static_cast<int32_t>(std::min<int64_t>(side, std::numeric_limits<int32_t>::max()));
    }
    return static_cast<int32_t>(std::clamp(side, kMinViewSide, kMaxViewSide));
  }

  void Embed(const std::vector<std::pair<std::string, std::string>>& attributes) {
    const std::optional<PP_Instance> element = host_.Embed(attributes);
    elements_.push_back(element);
    const bool engine = NamesEngineElement(attributes);
    std::optional<ViewAttributes> view;
    if (element && !engine) {
      view = OfView(attributes);
      view->engine = engines_made_;
    }
    views_.push_back(view);
    if (!element || !engine) return;
    ++engines_made_;
    // A new engine element starts unmuted, with the camera on, as its page
    // assumes.
    engine_ = *element;
    words_.Reset();
  }

  void Remove(PP_Instance element) {
    host_.Remove(element);
    for (size_t i = 0; i < elements_.size(); ++i) {
      if (element != 0 && elements_[i] == element && views_[i] && views_[i]->engine == engines_made_ && engine_ != 0) {
        words_.ViewRemoved(views_[i]->uid, views_[i]->mark);
      }
    }
    if (element == 0 || element != engine_) return;
    engine_ = 0;
    FailOnAny("an engine element left behind", session_checks::LeftBehindOnceSettled(host_));
  }

  // What the engine does now against what the page told it, once the
  // engine has run what is due.
  void CheckWords() {
    words_.NoteDevices();
    if (engine_ == 0) return;
    zelt::control::FlushDue();
    FailOnAny("the engine does not follow the page", session_checks::WordsNotFollowed(words_));
  }

  void Advance(int64_t ms) {
    const int64_t by = std::clamp<int64_t>(ms, 0, std::min(kMaxAdvanceMs, budget_ms_));
    budget_ms_ -= by;
    const bool pushing = session_checks::ZeltPushesThePlaceholder();
    const uint64_t pushed = session_checks::ZeltPushedFrames();
    ns::control::AdvanceClock(std::chrono::milliseconds(by));
    host_.RunFor(kSettle);
    // While the placeholder stands in for the camera, its frames go on.
    if (pushing && by >= kPushPeriodMs && session_checks::ZeltPushesThePlaceholder() &&
        !host_.RunUntil([&] { return session_checks::ZeltPushedFrames() > pushed; }, kPushWait)) {
      Fail("the placeholder stands in for the camera, but no frame of it is pushed",
           std::to_string(by) + " ms on the clock");
    }
  }

  void TearDown(fuzz::Teardown teardown) {
    std::vector<PP_Instance> order;
    for (const auto& element : elements_) {
      if (element) order.push_back(*element);
    }
    if (teardown == fuzz::Teardown::kReverse) std::reverse(order.begin(), order.end());
    if (teardown != fuzz::Teardown::kShutdownOnly) {
      for (PP_Instance instance : order) Remove(instance);
    }
    host_.ShutdownModule();
  }

  Browser& browser_;
  host::Host& host_;
  std::vector<std::optional<PP_Instance>> elements_;
  std::vector<std::optional<ViewAttributes>> views_;  // of the video elements, by creation order
  PP_Instance engine_ = 0;  // the live engine element, if any
  int engines_made_ = 0;
  session_checks::PageWords words_;  // told the live engine element
  int64_t budget_ms_ = kMaxSessionMs;
};

void CheckPageTexts(const host::Host& host) {
  for (const host::HostEvent& event : host.Events()) {
    Trace(event.t_ms, "sent", event.text);
    if (event.kind != host::HostEvent::Kind::kPage) continue;
    if (!event.is_text) Fail("a value that is not text was posted to the page", event.value.dump());
    const nlohmann::json parsed = nlohmann::json::parse(event.text, nullptr, /*allow_exceptions=*/false,
                                                        /*ignore_comments=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) Fail("a posted text is not a strict JSON object", event.text);
  }
}

void CheckNothingAlive(host::Host& host) {
  if (host.vars().LiveCount() != 0) {
    Fail("page values outlive the module", std::to_string(host.vars().LiveCount()) + " alive");
  }
  if (host.resources().LiveCount() != 0) {
    Fail("resources outlive the module", std::to_string(host.resources().LiveCount()) + " alive");
  }
}

// Back to a fresh process: no failing calls, a fresh simulated machine and
// Agora engine, no saved device choices.
void ResetStandIns(Browser& browser) {
  for (const auto& [engine, calls] : kFailingCalls) {
    for (const char* call : calls) {
      browser.sim.Dispatch({{"sim", "fail"}, {"engine", engine}, {"call", call}, {"result", 0}}, browser.host);
    }
  }
  agora::control::Reset();
  media::control::Reset();
  std::error_code ignored;
  std::filesystem::remove(ns::UserDefaults::standardPath(), ignored);
  ns::control::ReloadStandardUserDefaults();
  browser.host.ClearEvents();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_browser = new Browser();  // lives for the run, on the main thread
  g_browser->plugin = LoadPlugin(QXRTC_PLUGIN_PATH);
  ResetStandIns(*g_browser);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Session session = fuzz::ReadSession(bytes, size);
  SessionPlayer(*g_browser).Play(session);
  CheckPageTexts(g_browser->host);
  CheckNothingAlive(g_browser->host);
  ResetStandIns(*g_browser);
  return 0;
}
