#include "ScenarioRunner.h"

#include <chrono>
#include <cmath>
#include <functional>

#include "GraphicsHost.h"

namespace host {

namespace {

// Long enough for any engine's report on a busy machine; a scenario that
// waits for what never comes still ends.
constexpr int64_t kDefaultWaitLimitMs = 30000;

nlohmann::ordered_json Line(double t_ms) {
  nlohmann::ordered_json line;
  line["t"] = static_cast<int64_t>(std::floor(t_ms));
  return line;
}

const char* StepName(const nlohmann::json& step) {
  for (const char* name : {"embed", "remove", "post", "post_text", "view", "lose_context", "wait_ms", "wait_for",
                           "snapshot", "sim", "shutdown"}) {
    if (step.contains(name)) return name;
  }
  return nullptr;
}

}  // namespace

ScenarioRunner::ScenarioRunner(Host& host, std::FILE* transcript) : host_(host), out_(transcript) {
  host_.SetEventSink([this](const HostEvent& event) {
    nlohmann::ordered_json line = Line(event.t_ms);
    switch (event.kind) {
      case HostEvent::Kind::kPage:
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

ScenarioRunner::~ScenarioRunner() { host_.SetEventSink(nullptr); }

void ScenarioRunner::WriteLine(nlohmann::ordered_json line) {
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> lock(out_mutex_);
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

std::string ScenarioRunner::Run(const nlohmann::json& steps) {
  if (!steps.is_array()) return "a scenario is a JSON array of steps";
  for (size_t i = 0; i < steps.size(); ++i) {
    if (progress_) {
      const char* kind = steps[i].is_object() ? StepName(steps[i]) : nullptr;
      std::fprintf(progress_, "qxrtc-page: step %zu/%zu: %s\n", i + 1, steps.size(), kind ? kind : "?");
    }
    std::string error = RunStep(steps[i]);
    if (!error.empty()) return "step " + std::to_string(i + 1) + " " + steps[i].dump() + ": " + error;
  }
  return std::string();
}

std::string ScenarioRunner::Element(const nlohmann::json& step, const char* key, PP_Instance* instance) const {
  const auto& name = step.at(key);
  if (!name.is_string()) return std::string("\"") + key + "\" must name an element";
  auto found = elements_.find(name.get<std::string>());
  if (found == elements_.end()) return "no element named \"" + name.get<std::string>() + "\"";
  *instance = found->second;
  return std::string();
}

std::string ScenarioRunner::RunStep(const nlohmann::json& step) {
  if (!step.is_object()) return "a step is a JSON object";
  const char* kind = StepName(step);
  if (!kind) return "unknown step";
  const std::string name = kind;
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
    if (created) elements_[step["as"].get<std::string>()] = *created;
    nlohmann::ordered_json line = Line(host_.NowMs());
    line["created"] = {{"name", step["as"]}, {"ok", created.has_value()}};
    WriteLine(std::move(line));
    return std::string();
  }
  if (name == "remove") {
    if (auto error = Element(step, "remove", &instance); !error.empty()) return error;
    host_.Remove(instance);
    elements_.erase(step["remove"].get<std::string>());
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
    if (!step.contains("width") || !step["width"].is_number_integer() || !step.contains("height") ||
        !step["height"].is_number_integer()) {
      return "\"view\" needs integral \"width\" and \"height\"";
    }
    host_.ChangeView(instance, step["width"].get<int32_t>(), step["height"].get<int32_t>());
    return std::string();
  }
  if (name == "lose_context") {
    if (auto error = Element(step, "lose_context", &instance); !error.empty()) return error;
    host_.LoseContext(instance);
    return std::string();
  }
  if (name == "wait_ms") {
    if (!step["wait_ms"].is_number() || step["wait_ms"].get<double>() < 0) return "\"wait_ms\" takes a duration";
    host_.RunFor(std::chrono::milliseconds(static_cast<int64_t>(step["wait_ms"].get<double>())));
    return std::string();
  }
  if (name == "wait_for") return WaitFor(step);
  if (name == "snapshot") {
    if (auto error = Element(step, "snapshot", &instance); !error.empty()) return error;
    if (!step.contains("png") || !step["png"].is_string()) return "\"snapshot\" needs a \"png\" path";
    return host_.graphics()->WriteSnapshot(instance, step["png"].get<std::string>());
  }
  if (name == "sim") return sim_.Dispatch(step, host_);
  if (name == "shutdown") {
    host_.ShutdownModule();
    elements_.clear();
    return std::string();
  }
  return "unknown step";
}

std::string ScenarioRunner::WaitFor(const nlohmann::json& step) {
  int64_t limit_ms = kDefaultWaitLimitMs;
  if (step.contains("limit_ms")) {
    if (!step["limit_ms"].is_number() || step["limit_ms"].get<double>() < 0) return "\"limit_ms\" takes a duration";
    limit_ms = static_cast<int64_t>(step["limit_ms"].get<double>());
  }
  const nlohmann::json& what = step["wait_for"];
  std::function<bool()> done;
  std::string awaited;
  if (what.is_object() && what.size() == 1 && what.contains("page")) {
    // A text event compares as JSON, so key order does not matter.
    const nlohmann::json& event = what["page"];
    done = [this, event] {
      for (const std::string& text : host_.PageTexts()) {
        const bool same = event.is_string() ? text == event.get<std::string>()
                                            : nlohmann::json::parse(text, nullptr, false) == event;
        if (same) return true;
      }
      return false;
    };
    awaited = "the page event " + event.dump();
  } else if (what.is_object() && what.size() == 1 && what.contains("drawn")) {
    PP_Instance instance = 0;
    if (auto error = Element(what, "drawn", &instance); !error.empty()) return error;
    const uint64_t shown = host_.graphics()->FramesShown(instance);
    done = [this, instance, shown] { return host_.graphics()->FramesShown(instance) > shown; };
    awaited = "a new frame on \"" + what["drawn"].get<std::string>() + "\"";
  } else {
    return "\"wait_for\" takes {\"page\": EVENT} or {\"drawn\": NAME}";
  }
  if (host_.RunUntil(done, std::chrono::milliseconds(limit_ms))) return std::string();
  return "waited " + std::to_string(limit_ms) + " ms for " + awaited + " in vain";
}

}  // namespace host
