/*
 * Registers one router entry per engine verb, each handing the step to every engine whose
 * Running() is true, plus a "fail" entry that picks one engine by its "engine" field. Each closure
 * holds its own copy of the engine list, so the router's entries share ownership of the engines. A
 * verb step succeeds only when at least one engine runs and none of them answers an error.
 */
#include "SimEngines.h"

#include <algorithm>
#include <limits>

#include "SimFields.h"
#include "SimRouter.h"

namespace host {

namespace {

std::string Fail(const std::vector<std::shared_ptr<SimEngine>>& engines, const nlohmann::json& step) {
  constexpr const char* kEngineError = "\"engine\" must be \"agora\" or \"zelt\"";
  std::string error;
  const std::optional<std::string> name = TextField(step, "engine", &error);
  // A missing or empty "engine" field gets this fixed message, like an unknown name, instead of
  // TextField's own text.
  if (!name) return kEngineError;
  auto engine = std::find_if(engines.begin(), engines.end(), [&](const auto& e) { return *name == e->Name(); });
  if (engine == engines.end()) return kEngineError;
  const std::optional<std::string> call = TextField(step, "call", &error);
  if (!call) return error;
  // Bounded to the int32 range, so the cast to int below keeps the value; 3000000000 is refused.
  const std::optional<int64_t> result = IntegerField(step, "result", std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max(), &error);
  if (!result) return error;
  return (*engine)->Fail(*call, static_cast<int>(*result));
}

}  // namespace

const std::vector<std::string>& EngineVerbs() {
  static const std::vector<std::string> verbs = {"remote_join",    "remote_leave", "remote_mute",    "camera",
                                                 "engine_warning", "engine_error", "connection",     "speaking",
                                                 "network_quality", "network_nodes"};
  return verbs;
}

void RegisterEngineVerbs(SimRouter& router, std::vector<std::shared_ptr<SimEngine>> engines) {
  for (const std::string& verb : EngineVerbs()) {
    router.Register(verb, [engines, verb](const nlohmann::json& step, Host&) -> std::string {
      bool handled = false;
      for (const auto& engine : engines) {
        if (!engine->Running()) continue;
        handled = true;
        // The first engine to refuse stops the loop, so engines later in the list never see that
        // step.
        if (std::string error = engine->Handle(verb, step); !error.empty()) return error;
      }
      return handled ? std::string() : "no RTC engine is running (embed an engine element first)";
    });
  }
  router.Register("fail", [engines](const nlohmann::json& step, Host&) { return Fail(engines, step); });
}

}  // namespace host
