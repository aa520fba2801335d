#include "SimAgora.h"
#include "SimEngines.h"
#include "SimRouter.h"

namespace host {

void RegisterSimVerbs(SimRouter& router) {
  RegisterMediaVerbs(router);
  // The simulated RTC engines, one per SDK stand-in.
  std::vector<std::shared_ptr<SimEngine>> engines;
  engines.push_back(MakeAgoraSimEngine());
  RegisterEngineVerbs(router, std::move(engines));
}

}  // namespace host
