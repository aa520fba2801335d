#ifndef HOST_SIM_ROUTER_H_
#define HOST_SIM_ROUTER_H_

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace host {

class Host;

// Routes the page scenario's {"sim": VERB, ...} steps to the stand-ins'
// steering. A verb means the same for every engine.
class SimRouter {
 public:
  // Answers an error text, or the empty text on success.
  using Verb = std::function<std::string(const nlohmann::json& step, Host& host)>;

  SimRouter();  // with every verb the stand-ins offer

  void Register(const std::string& name, Verb verb);
  std::string Dispatch(const nlohmann::json& step, Host& host) const;

 private:
  std::map<std::string, Verb> verbs_;
};

// Adds the verbs of each stand-in (one function per stand-in).
void RegisterSimVerbs(SimRouter& router);
// device_plug, device_unplug, authorization.
void RegisterMediaVerbs(SimRouter& router);
// host_notification.
void RegisterHostApplicationVerbs(SimRouter& router);

}  // namespace host

#endif
