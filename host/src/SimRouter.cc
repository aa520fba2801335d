/*
 * Keeps a map from names to verbs, filled with every verb at construction, and sends each step to
 * the verb its "sim" field names.
 */
#include "SimRouter.h"

namespace host {

SimRouter::SimRouter() { RegisterSimVerbs(*this); }

void SimRouter::Register(const std::string& name, Verb verb) { verbs_[name] = std::move(verb); }

std::string SimRouter::Dispatch(const nlohmann::json& step, Host& host) const {
  // The step must hold "sim", because json::at throws when the key is absent.
  const auto& verb = step.at("sim");
  if (!verb.is_string()) return "\"sim\" must name a verb";
  auto found = verbs_.find(verb.get<std::string>());
  if (found == verbs_.end()) return "unknown sim verb \"" + verb.get<std::string>() + "\"";
  return found->second(step, host);
}

}  // namespace host
