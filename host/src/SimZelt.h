#ifndef HOST_SIM_ZELT_H_
#define HOST_SIM_ZELT_H_

#include <string>

#include "SimEngines.h"

namespace host {

// The simulated Zelt engine as the scenario steers it. Besides the common
// fields, remote_join, remote_leave and remote_mute take "stream" (the
// stream mark, "Cam" when absent; remote_leave without it ends all of the
// user's streams). network_nodes takes "nodes", [{"server": S, "rtt": R,
// "current": B}, ...], indexed by position; network_quality is refused
// (this engine reports none). Calls that fail: createEngine, joinRoom,
// startPreview, setDevice.
class SimZelt : public SimEngine {
 public:
  const char* Name() const override;
  bool Running() const override;
  std::string Handle(const std::string& verb, const nlohmann::json& step) override;
  std::string Fail(const std::string& call, int result) override;
};

}  // namespace host

#endif
