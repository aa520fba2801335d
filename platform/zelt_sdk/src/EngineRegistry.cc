#include "EngineRegistry.h"

#include "Engine.h"

namespace zelt {

EngineRegistry& EngineRegistry::Shared() {
  static EngineRegistry* registry = new EngineRegistry();  // lives as long as the process
  return *registry;
}

std::shared_ptr<Engine> EngineRegistry::Obtain(const std::string& appId, ZeltDelegate* delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (engine_) {
    engine_->SetDelegate(delegate);
  } else {
    engine_ = std::make_shared<Engine>(appId, delegate);
  }
  return engine_;
}

std::shared_ptr<Engine> EngineRegistry::Current() {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_;
}

void EngineRegistry::End() {
  std::shared_ptr<Engine> engine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    engine.swap(engine_);
  }
  // Outside the lock: a callback under way may still ask for the engine.
  if (engine) engine->End();
}

}  // namespace zelt
