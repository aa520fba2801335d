#ifndef ZELT_SDK_ENGINE_REGISTRY_H_
#define ZELT_SDK_ENGINE_REGISTRY_H_

#include <memory>
#include <mutex>
#include <string>

#include "StandIn/FaultTable.h"
#include "ZeltMac/ZeltDelegate.h"
#include "zelt_control.h"

namespace zelt {

class Engine;

// The process's one engine. Any thread.
class EngineRegistry {
 public:
  static EngineRegistry& Shared();

  // The running engine, handed to this delegate; made when there is none.
  std::shared_ptr<Engine> Obtain(const std::string& appId, ZeltDelegate* delegate);
  // The running engine, or null.
  std::shared_ptr<Engine> Current();
  // Ends the running engine, if any.
  void End();
  // The calls made to fail, whichever engine runs.
  standin::FaultTable<control::Call>& Faults() { return faults_; }

 private:
  EngineRegistry() = default;

  std::mutex mutex_;
  std::shared_ptr<Engine> engine_;  // guarded by mutex_
  standin::FaultTable<control::Call> faults_;
};

}  // namespace zelt

#endif
