/*
 * Creates or returns the shared engine through the registry, giving null when a create-engine
 * fault is held; destory ends the registry's engine.
 */
#include "ZeltMac/ZeltEngineKitFactory.h"

#include "Engine.h"
#include "EngineRegistry.h"

std::shared_ptr<ZeltEngineKit> ZeltEngineKitFactory::sharedEngineWithAppId(const std::string& appId,
                                                                           ZeltDelegate* delegate) {
  // Any held result fails creation, whatever its value, including 0.
  if (zelt::EngineRegistry::Shared().Faults().Result(zelt::control::Call::kCreateEngine)) return nullptr;
  return zelt::EngineRegistry::Shared().Obtain(appId, delegate);
}

void ZeltEngineKitFactory::destory() { zelt::EngineRegistry::Shared().End(); }
