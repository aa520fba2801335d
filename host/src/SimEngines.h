#ifndef HOST_SIM_ENGINES_H_
#define HOST_SIM_ENGINES_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {

class SimRouter;

// One simulated RTC engine (an SDK stand-in) as the scenario steers it. The
// engine verbs mean the same for every engine; each goes to the engines
// that are running now.
class SimEngine {
 public:
  virtual ~SimEngine() = default;
  // The name a "fail" step gives the engine: "agora" or "zelt".
  virtual const char* Name() const = 0;
  // Whether the SDK has an engine object now (an engine element uses it).
  virtual bool Running() const = 0;
  // Acts on one engine verb; answers an error text, or the empty text.
  virtual std::string Handle(const std::string& verb, const nlohmann::json& step) = 0;
  // Makes the SDK call answer `result` from now on (0: succeed again),
  // whether or not the engine runs; answers an error text, or "".
  virtual std::string Fail(const std::string& call, int result) = 0;
};

// The verbs every running engine takes: remote_join, remote_leave,
// remote_mute, camera, engine_warning, engine_error, connection, speaking,
// network_quality, network_nodes.
const std::vector<std::string>& EngineVerbs();

// Registers the engine verbs, routed to these engines, and "fail", routed
// by its "engine" field.
void RegisterEngineVerbs(SimRouter& router, std::vector<std::shared_ptr<SimEngine>> engines);

// Makes the SDK call named `name` answer `result` through the stand-in's
// `fail`; an unknown name is an error naming the calls that can fail.
template <typename Call>
std::string FailNamedCall(const std::map<std::string, Call>& calls, const std::string& name, int result,
                          void (*fail)(Call, int)) {
  auto found = calls.find(name);
  if (found != calls.end()) {
    fail(found->second, result);
    return std::string();
  }
  std::string names;
  for (const auto& entry : calls) names += (names.empty() ? "" : ", ") + entry.first;
  return "\"call\" \"" + name + "\" cannot be made to fail; these can: " + names;
}

}  // namespace host

#endif
