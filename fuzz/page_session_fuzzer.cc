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
#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/UserDefaults.h"
#include "Graphics3DResource.h"
#include "Host.h"
#include "LeftBehind.h"
#include "PageSession.h"
#include "SessionMutator.h"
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

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

void FailOnAny(const char* what, const std::vector<std::string>& wrong) {
  if (!wrong.empty()) Fail(what, Lines(wrong));
}

// Lines that say themselves what failed.
void FailOnAny(const std::vector<std::string>& wrong) {
  if (wrong.empty()) return;
  std::fprintf(stderr, "page_session_fuzzer: %s\n", Lines(wrong).c_str());
  std::abort();
}

constexpr const char* kEngineMimeType = "application/x-rtc-engine";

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
      if (g_trace) Trace(host_.NowMs(), "step", Describe(step));
      Run(step);
      FailOnAny(page_.Check(host_));
    }
    Trace(host_.NowMs(), "teardown", "");
    TearDown(session.teardown);
    FailOnAny("the session left behind", session_checks::LeftBehindOnceSettled(host_));
  }

 private:
  void Run(const Step& step) {
    switch (step.kind) {
      case Step::Kind::kCommand:
      case Step::Kind::kPost:
        FailOnAny(page_.Post(host_, Element(step.element), MessageOf(step), [&] { Send(step); }));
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
      case Step::Kind::kRemove: FailOnAny(page_.Remove(host_, Element(step.element))); break;
      case Step::Kind::kView:
        host_.ChangeView(Element(step.element), ViewSide(step.width), ViewSide(step.height));
        break;
      case Step::Kind::kLoseContext: host_.LoseContext(Element(step.element)); break;
      case Step::Kind::kAdvance: Advance(step.ms); break;
    }
  }

  void Send(const Step& step) {
    if (step.kind == Step::Kind::kPost) {
      host_.PostToPlugin(Element(step.element), ToVar(host_.vars(), step.value));
      return;
    }
    PP_Var message = host_.vars().MakeDictionary();
    Set(host_.vars(), message, "command", host_.vars().MakeString(step.name));
    for (const auto& [key, item] : step.value.entries) Set(host_.vars(), message, key, ToVar(host_.vars(), item));
    host_.PostToPlugin(Element(step.element), message);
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

  void Embed(const host::Attributes& attributes) {
    const std::optional<PP_Instance> element = host_.Embed(attributes);
    elements_.push_back(element);
    page_.Embedded(element, attributes);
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
      for (PP_Instance instance : order) FailOnAny(page_.Remove(host_, instance));
    }
    host_.ShutdownModule();
  }

  Browser& browser_;
  host::Host& host_;
  std::vector<std::optional<PP_Instance>> elements_;  // by creation order; none where refused
  session_checks::PageModel page_;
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

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// Some of the time the bytes are mutated as bytes: that still finds what
// no session-level change reaches (a raw text, an odd kind, a cut session).
constexpr unsigned kByteMutationsInTen = 2;

size_t WriteOut(const fuzz::Session& session, uint8_t* data, size_t max_size) {
  try {
    const std::vector<uint8_t> bytes = fuzz::WriteSession(session);
    if (bytes.empty() || bytes.size() > max_size) return 0;
    std::copy(bytes.begin(), bytes.end(), data);
    return bytes.size();
  } catch (const std::runtime_error&) {
    return 0;  // nothing the mapping cannot hold is ever played
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  if (seed % 10 < kByteMutationsInTen) return LLVMFuzzerMutate(data, size, max_size);
  fuzz::Session session = fuzz::ReadSession(data, size);
  fuzz::SessionMutator(seed).Mutate(session);
  const size_t written = WriteOut(session, data, max_size);
  return written != 0 ? written : LLVMFuzzerMutate(data, size, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t max_out_size, unsigned seed) {
  const fuzz::Session session =
      fuzz::SessionMutator(seed).CrossOver(fuzz::ReadSession(data1, size1), fuzz::ReadSession(data2, size2));
  return WriteOut(session, out, max_out_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Session session = fuzz::ReadSession(bytes, size);
  SessionPlayer(*g_browser).Play(session);
  CheckPageTexts(g_browser->host);
  CheckNothingAlive(g_browser->host);
  ResetStandIns(*g_browser);
  return 0;
}
