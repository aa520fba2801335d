#ifndef ZELTMAC_ZELT_ENGINE_KIT_FACTORY_H_
#define ZELTMAC_ZELT_ENGINE_KIT_FACTORY_H_

#include <memory>
#include <string>

#include "ZeltMac/ZeltDelegate.h"
#include "ZeltMac/ZeltEngineKit.h"

// The process has one engine at a time. Any thread.
class ZeltEngineKitFactory {
 public:
  // The running engine, made at the first call; a later call hands the
  // same engine to a new delegate. The engine does not own its delegate:
  // the delegate ends the engine (destory) before it goes.
  static std::shared_ptr<ZeltEngineKit> sharedEngineWithAppId(const std::string& appId, ZeltDelegate* delegate);
  // Ends the engine: leaves its room, stops its threads and waits for a
  // callback under way. No callback comes afterwards. Never from inside a
  // callback of the engine.
  static void destory();
};

#endif
