#ifndef HOST_SIM_AGORA_H_
#define HOST_SIM_AGORA_H_

#include <memory>

#include "SimEngines.h"

namespace host {

// The simulated Agora engine as the scenario steers it.
std::shared_ptr<SimEngine> MakeAgoraSimEngine();

}  // namespace host

#endif
