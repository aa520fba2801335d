#include "SimAgora.h"
#include "SimEngines.h"
#include "SimRouter.h"
#include "SimZelt.h"

namespace host {

void RegisterSimVerbs(SimRouter& router) {
  RegisterMediaVerbs(router);
  RegisterHostApplicationVerbs(router);
  // The simulated RTC engines, one per SDK stand-in.
  std::vector<std::shared_ptr<SimEngine>> engines;
  engines.push_back(MakeAgoraSimEngine());
  engines.push_back(std::make_shared<SimZelt>());
  RegisterEngineVerbs(router, std::move(engines));
}

}  // namespace host
