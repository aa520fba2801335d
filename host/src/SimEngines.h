#ifndef HOST_SIM_ENGINES_H_
#define HOST_SIM_ENGINES_H_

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
  // Whether the SDK has an engine object now (an engine element uses it).
  virtual bool Running() const = 0;
  // Acts on one engine verb; answers an error text, or the empty text.
  virtual std::string Handle(const std::string& verb, const nlohmann::json& step) = 0;
};

// The verbs every engine takes: remote_join, remote_leave, remote_mute,
// camera, engine_warning, engine_error, connection.
const std::vector<std::string>& EngineVerbs();

// Registers the engine verbs, routed to these engines.
void RegisterEngineVerbs(SimRouter& router, std::vector<std::shared_ptr<SimEngine>> engines);

}  // namespace host

#endif
