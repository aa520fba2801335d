// The host application's verb: it posts a distributed notification, as
// the application that embeds the browser does (for instance
// "DidStopScreenShare" when its own screen share ends).

#include "SimFields.h"
#include "SimRouter.h"
#include "foundation_control.h"

namespace host {

namespace {

std::string HostNotificationVerb(const nlohmann::json& step, Host&) {
  std::string error;
  const std::optional<std::string> name = TextField(step, "name", &error);
  if (!name) return error;
  ns::control::PostDistributedNotificationFromElsewhere(*name);
  return std::string();
}

}  // namespace

void RegisterHostApplicationVerbs(SimRouter& router) { router.Register("host_notification", HostNotificationVerb); }

}  // namespace host
