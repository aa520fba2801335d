/*
 * Plays a JSON array of steps against a Host on the calling thread and writes a transcript of one
 * JSON object per line. The constructor installs an event sink that turns each HostEvent into a
 * line; RunStep adds the "created" lines itself. Both go through WriteLine, whose mutex keeps
 * lines whole when events arrive on other threads. Elements are known by the names the scenario
 * gives them in elements_; refused_ and viewed_ serve only to explain later failures. Waits drive
 * the host's main loop until a check over recorded page texts or shown frames holds, and on
 * time-out report what came nearest.
 */
#include "ScenarioRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "GraphicsHost.h"
#include "SimFields.h"

namespace host {

namespace {

// Long enough for any engine's report on a busy machine; a scenario that
// waits for what never comes still ends.
constexpr int64_t kDefaultWaitLimitMs = 30000;
// No wait runs past a day: a longer one is a slip in the scenario, and a far
// longer one would not fit the main loop's clock.
constexpr int64_t kLongestWaitMs = 86400000;

// "t" is whole milliseconds, rounded down: 12.9 becomes 12.
nlohmann::ordered_json Line(double t_ms) {
  nlohmann::ordered_json line;
  line["t"] = static_cast<int64_t>(std::floor(t_ms));
  return line;
}

// The kinds a step carries, in the order of kStepKinds.
std::vector<std::string_view> KindsOf(const nlohmann::json& step) {
  std::vector<std::string_view> kinds;
  for (std::string_view kind : kStepKinds) {
    if (step.contains(kind)) kinds.push_back(kind);
  }
  return kinds;
}

// "a", "b" and "c".
std::string QuotedList(const std::vector<std::string_view>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The last pair is joined with " and " and the others with ", "; two names give "a" and "b".
    if (i != 0) text += i + 1 == names.size() ? " and " : ", ";
    text += "\"" + std::string(names[i]) + "\"";
  }
  return text;
}

std::string KnownSteps() {
  std::string text;
  for (std::string_view kind : kStepKinds) text += (text.empty() ? "" : ", ") + std::string(kind);
  return text;
}

// A duration in milliseconds (a fraction is dropped), or nullopt with
// *error saying what the field takes.
std::optional<int64_t> DurationField(const nlohmann::json& step, const char* key, std::string* error) {
  const nlohmann::json* value = step.contains(key) ? &step[key] : nullptr;
  // Missing, non-numeric, negative or over-a-day values are refused. 1500.7 passes and becomes
  // 1500, because the cast truncates.
  if (!value || !value->is_number() || value->get<double>() < 0 || value->get<double>() > double(kLongestWaitMs)) {
    *error = std::string("\"") + key + "\" takes a duration: 0 to " + std::to_string(kLongestWaitMs) + " ms";
    return std::nullopt;
  }
  return static_cast<int64_t>(value->get<double>());
}

// The page events heard that come nearest to |awaited|, for a wait that
// failed: those with its "notify" or "command" word that share the most of
// its fields, the latest few, each with the fields in which it differs and
// those it has beyond them (a wait matches only a whole event); or, when
// none has that word, the words of that kind that were heard.
std::string NearestPageEvents(const nlohmann::json& awaited, const std::vector<std::string>& heard) {
  if (heard.empty()) return "the page heard no event";
  if (!awaited.is_object()) return "the page heard " + std::to_string(heard.size()) + " events, none of them this";
  // When the awaited event has both keys, only "notify" is used.
  const char* word_key = awaited.contains("notify") ? "notify" : awaited.contains("command") ? "command" : nullptr;
  struct Near {
    std::string text;
    std::vector<std::string> differs;  // fields of the awaited event it lacks or holds otherwise
    std::vector<std::string> extra;    // fields it has beyond them
  };
  std::vector<Near> nearest;
  size_t best = 0;
  std::vector<std::string> words;
  for (const std::string& text : heard) {
    // Texts that do not parse as a JSON object cannot be compared field by field, so they are
    // skipped.
    const nlohmann::json event = nlohmann::json::parse(text, nullptr, false);
    if (!event.is_object()) continue;
    if (word_key) {
      if (event.contains(word_key) && event[word_key].is_string() &&
          std::find(words.begin(), words.end(), event[word_key].get<std::string>()) == words.end()) {
        // Gathers every distinct word heard, in the order first heard, including the words of
        // events that are not candidates.
        words.push_back(event[word_key].get<std::string>());
      }
      // With a word key, only events whose word equals the awaited word are candidates.
      if (!event.contains(word_key) || event[word_key] != awaited[word_key]) continue;
    }
    Near near{text, {}, {}};
    for (const auto& [key, value] : awaited.items()) {
      if (!event.contains(key) || event[key] != value) near.differs.push_back(key);
    }
    for (const auto& [key, value] : event.items()) {
      if (!awaited.contains(key)) near.extra.push_back(key);
    }
    // Awaited {"notify":"x","a":1} against heard {"notify":"x","a":2,"b":3} gives differs ["a"],
    // extra ["b"] and shared 1.
    const size_t shared = awaited.size() - near.differs.size();
    // A higher count clears the list and an equal count is appended, so nearest holds, in heard
    // order, the events with the highest nonzero count.
    if (shared == 0 || shared < best) continue;
    if (shared > best) nearest.clear();
    best = shared;
    nearest.push_back(std::move(near));
  }
  if (nearest.empty()) {
    if (!word_key) return "no page event heard shares a field with it";
    std::string text = "no page event with \"" + std::string(word_key) + "\": " + awaited[word_key].dump() +
                       " came; the page heard";
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? " " : ", ") + words[i];
    // When no heard event carried the word key as a string, the text ends by saying so.
    return words.empty() ? text + " none with \"" + word_key + "\"" : text;
  }
  constexpr size_t kShown = 3;
  // Only the latest kShown of the best matches are listed; with 5 of them, the entries at indices
  // 2 to 4 are shown.
  const size_t first = nearest.size() > kShown ? nearest.size() - kShown : 0;
  std::string text = "the nearest the page heard:";
  for (size_t i = first; i < nearest.size(); ++i) {
    const std::vector<std::string_view> differs(nearest[i].differs.begin(), nearest[i].differs.end());
    const std::vector<std::string_view> extra(nearest[i].extra.begin(), nearest[i].extra.end());
    std::string how;
    if (!differs.empty()) how = "differs in " + QuotedList(differs);
    if (!extra.empty()) how += (how.empty() ? "" : ", ") + std::string("has also ") + QuotedList(extra);
    text += (i == first ? " " : "; ") + nearest[i].text + " (" + how + ")";
  }
  return text;
}

}  // namespace

ScenarioRunner::ScenarioRunner(Host& host, std::FILE* transcript) : host_(host), out_(transcript) {
  // The sink runs on whatever thread the event happens on, which is why WriteLine takes a lock.
  host_.SetEventSink([this](const HostEvent& event) {
    nlohmann::ordered_json line = Line(event.t_ms);
    switch (event.kind) {
      case HostEvent::Kind::kPage:
        // A text post is written as a JSON string, and any other post as its JSON value.
        line["page"] = event.is_text ? nlohmann::ordered_json(event.text) : nlohmann::ordered_json(event.value);
        break;
      case HostEvent::Kind::kConsole:
        line["console"] = {{"level", event.level}, {"text", event.text}};
        break;
      case HostEvent::Kind::kNotification:
        line["notification"] = event.text;
        break;
      case HostEvent::Kind::kOpenUrl:
        line["open_url"] = event.text;
        break;
    }
    WriteLine(std::move(line));
  });
}

// Unhooks the sink so the host stops calling back into this runner once it is gone.
ScenarioRunner::~ScenarioRunner() { host_.SetEventSink(nullptr); }

void ScenarioRunner::WriteLine(nlohmann::ordered_json line) {
  // Indent -1 keeps each object on one line, and error_handler_t::replace substitutes for invalid
  // UTF-8 in plug-in text instead of throwing.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> lock(out_mutex_);
  std::fputs(text.c_str(), out_);
  // Each line is flushed at once, so the transcript is current even if the run stops partway.
  std::fflush(out_);
}

std::string ScenarioRunner::Run(const nlohmann::json& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    if (progress_) {
      const std::vector<std::string_view> kinds =
          steps[i].is_object() ? KindsOf(steps[i]) : std::vector<std::string_view>();
      // "?" appears for a step that is not an object or has zero or several kinds; it is printed
      // before RunStep rejects the step.
      const std::string kind = kinds.size() == 1 ? std::string(kinds.front()) : "?";
      std::fprintf(progress_, "qxrtc-page: step %zu/%zu: %s\n", i + 1, steps.size(), kind.c_str());
    }
    std::string error = RunStep(steps[i]);
    // Steps are numbered from 1, and the error repeats the whole step as JSON.
    if (!error.empty()) return "step " + std::to_string(i + 1) + " " + steps[i].dump() + ": " + error;
  }
  return std::string();
}

std::string ScenarioRunner::Element(const nlohmann::json& step, const char* key, PP_Instance* instance) const {
  // at() is only reached for a key the caller has already seen in the step.
  const auto& name = step.at(key);
  if (!name.is_string()) return std::string("\"") + key + "\" must name an element";
  auto found = elements_.find(name.get<std::string>());
  if (found == elements_.end()) {
    // Tells a name the plug-in refused apart from one never embedded or one already removed.
    const bool refused = refused_.count(name.get<std::string>()) != 0;
    return "no element named \"" + name.get<std::string>() + "\"" +
           (refused ? ": the plug-in refused its embed (its \"created\" line says \"ok\": false)" : "");
  }
  *instance = found->second;
  return std::string();
}

std::string ScenarioRunner::RunStep(const nlohmann::json& step) {
  if (!step.is_object()) return "a step is a JSON object";
  const std::vector<std::string_view> kinds = KindsOf(step);
  if (kinds.empty()) return "unknown step: a step is an object with one of the keys " + KnownSteps();
  // Playing only one of them would pass over the others unseen.
  if (kinds.size() > 1) return "a step is of one kind, but this one has " + QuotedList(kinds);
  const std::string name(kinds.front());
  PP_Instance instance = 0;

  if (name == "embed") {
    Attributes attributes;
    for (const auto& pair : step.at("embed")) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return "\"embed\" takes [name, value] pairs of texts";
      }
      attributes.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    if (!step.contains("as") || !step["as"].is_string()) return "\"embed\" needs \"as\": a name for the element";
    const std::optional<PP_Instance> created = host_.Embed(attributes);
    const std::string& as = step["as"].get_ref<const std::string&>();
    // A successful embed binds the name even when it already names a live element, and that
    // earlier element stays embedded but can no longer be named. A refusal marks the name only
    // when no element holds it.
    if (created) {
      elements_[as] = *created;
      refused_.erase(as);
    } else if (elements_.count(as) == 0) {
      refused_.insert(as);
    }
    nlohmann::ordered_json line = Line(host_.NowMs());
    // The line is written whether the plug-in accepted the embed or not, with "ok" false on
    // refusal.
    line["created"] = {{"name", step["as"]}, {"ok", created.has_value()}};
    WriteLine(std::move(line));
    return std::string();
  }
  if (name == "remove") {
    if (auto error = Element(step, "remove", &instance); !error.empty()) return error;
    host_.Remove(instance);
    // Element has already accepted this key as a string.
    elements_.erase(step["remove"].get<std::string>());
    // The instance no longer counts as sized for a later failed "drawn" wait.
    viewed_.erase(instance);
    return std::string();
  }
  if (name == "post") {
    if (auto error = Element(step, "post", &instance); !error.empty()) return error;
    if (!step.contains("message")) return "\"post\" needs a \"message\"";
    host_.PostJsonToPlugin(instance, step["message"]);
    return std::string();
  }
  if (name == "post_text") {
    if (auto error = Element(step, "post_text", &instance); !error.empty()) return error;
    if (!step.contains("text") || !step["text"].is_string()) return "\"post_text\" needs a \"text\"";
    host_.PostToPlugin(instance, host_.vars().MakeString(step["text"].get<std::string>()));
    return std::string();
  }
  if (name == "view") {
    if (auto error = Element(step, "view", &instance); !error.empty()) return error;
    // Width and height are bounded only to the int32 range, so zero and negative sizes reach
    // ChangeView unchanged.
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    std::string error;
    const std::optional<int64_t> width = IntegerField(step, "width", kLow, kHigh, &error);
    // Height is read only when width passed, so error holds the first failure.
    const std::optional<int64_t> height = width ? IntegerField(step, "height", kLow, kHigh, &error) : std::nullopt;
    if (!height) return "\"view\" needs integral \"width\" and \"height\": " + error;
    host_.ChangeView(instance, static_cast<int32_t>(*width), static_cast<int32_t>(*height));
    // Recorded so that a failed "drawn" wait can say whether this element ever had a size.
    viewed_.insert(instance);
    return std::string();
  }
  if (name == "lose_context") {
    if (auto error = Element(step, "lose_context", &instance); !error.empty()) return error;
    host_.LoseContext(instance);
    return std::string();
  }
  if (name == "wait_ms") {
    std::string error;
    const std::optional<int64_t> duration_ms = DurationField(step, "wait_ms", &error);
    if (!duration_ms) return error;
    // The loop runs for the whole duration whatever the plug-in does.
    host_.RunFor(std::chrono::milliseconds(*duration_ms));
    return std::string();
  }
  if (name == "wait_for") return WaitFor(step);
  if (name == "snapshot") {
    if (auto error = Element(step, "snapshot", &instance); !error.empty()) return error;
    if (!step.contains("png") || !step["png"].is_string()) return "\"snapshot\" needs a \"png\" path";
    return host_.graphics()->WriteSnapshot(instance, step["png"].get<std::string>());
  }
  // The whole step, verb and fields, is left to SimRouter together with the host.
  if (name == "sim") return sim_.Dispatch(step, host_);
  if (name == "shutdown") {
    host_.ShutdownModule();
    // After module shutdown every name is forgotten, so later steps must embed again.
    elements_.clear();
    refused_.clear();
    viewed_.clear();
    return std::string();
  }
  // Reached only for a kind listed in kStepKinds that this chain does not handle.
  return "unknown step";
}

std::string ScenarioRunner::WaitFor(const nlohmann::json& step) {
  int64_t limit_ms = kDefaultWaitLimitMs;
  if (step.contains("limit_ms")) {
    std::string error;
    const std::optional<int64_t> duration_ms = DurationField(step, "limit_ms", &error);
    if (!duration_ms) return error;
    limit_ms = *duration_ms;
  }
  const nlohmann::json& what = step["wait_for"];
  std::function<bool()> done;
  std::string awaited;
  // Said after a wait in vain: what came instead, or why nothing could.
  std::function<std::string()> instead;
  // The object must have exactly one key; {"page": X, "limit": 5} falls to the error below.
  if (what.is_object() && what.size() == 1 && what.contains("page")) {
    // A text event compares as JSON, so key order does not matter.
    const nlohmann::json& event = what["page"];
    done = [this, event] {
      for (const std::string& text : host_.PageTexts()) {
        // A string is matched by exact text, and any other value against the text parsed as JSON.
        // The check searches every page text the host still holds, so an event heard in an earlier
        // step satisfies the wait at once.
        const bool same = event.is_string() ? text == event.get<std::string>()
                                            : nlohmann::json::parse(text, nullptr, false) == event;
        if (same) return true;
      }
      return false;
    };
    awaited = "the page event " + event.dump();
    instead = [this, event] { return NearestPageEvents(event, host_.PageTexts()); };
  } else if (what.is_object() && what.size() == 1 && what.contains("drawn")) {
    PP_Instance instance = 0;
    if (auto error = Element(what, "drawn", &instance); !error.empty()) return error;
    // The count is read before waiting, so only a frame shown after this step counts.
    const uint64_t shown = host_.graphics()->FramesShown(instance);
    done = [this, instance, shown] { return host_.graphics()->FramesShown(instance) > shown; };
    awaited = "a new frame on \"" + what["drawn"].get<std::string>() + "\"";
    // The hint is given only when no "view" step has sized this element.
    if (viewed_.count(instance) == 0) {
      instead = [name = what["drawn"].get<std::string>()] {
        return "\"" + name + "\" has no view: no \"view\" step has given it a size to draw in";
      };
    }
  } else {
    return "\"wait_for\" takes {\"page\": EVENT} or {\"drawn\": NAME}";
  }
  // RunUntil answers the predicate's final value, so success means the event came within limit_ms.
  if (host_.RunUntil(done, std::chrono::milliseconds(limit_ms))) return std::string();
  return "waited " + std::to_string(limit_ms) + " ms for " + awaited + " in vain" + (instead ? "; " + instead() : "");
}

}  // namespace host
