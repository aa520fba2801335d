#include "SimEngines.h"

#include "SimRouter.h"

namespace host {

const std::vector<std::string>& EngineVerbs() {
  static const std::vector<std::string> verbs = {"remote_join",  "remote_leave", "remote_mute", "camera",
                                                 "engine_warning", "engine_error", "connection"};
  return verbs;
}

void RegisterEngineVerbs(SimRouter& router, std::vector<std::shared_ptr<SimEngine>> engines) {
  for (const std::string& verb : EngineVerbs()) {
    router.Register(verb, [engines, verb](const nlohmann::json& step, Host&) -> std::string {
      bool handled = false;
      for (const auto& engine : engines) {
        if (!engine->Running()) continue;
        handled = true;
        if (std::string error = engine->Handle(verb, step); !error.empty()) return error;
      }
      return handled ? std::string() : "no RTC engine is running (embed an engine element first)";
    });
  }
}

}  // namespace host
