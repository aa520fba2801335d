#ifndef PPAPI_RTC_ENGINE_FACTORY_H_
#define PPAPI_RTC_ENGINE_FACTORY_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "PPApiRTCEngineInterface.h"

class PPApiRTCInstanceInterface;

// Makes the engine adapter for an engine type, and turns the main run loop
// for the engine element's pump.
class PPApiRTCEngineFactory {
 public:
  // Engine type 2 gives the Zelt adapter, any other the Agora adapter. The
  // adapter is set up inside this call; null when set-up fails.
  static std::shared_ptr<PPApiRTCEngineInterface> createRTCEngineWithRTCInstance(
      PPApiRTCInstanceInterface* rtcInstance, int64_t type);

  // One pass of the calling thread's run loop with a limit date of now.
  static void doOSMainRunLoop();

  // Tests give the engine element a recording adapter: the maker replaces
  // only the construction of the adapter (set-up still runs through
  // initWithRTCInstance). An empty maker restores the real adapters.
  using AdapterMaker = std::function<std::shared_ptr<PPApiRTCEngineInterface>(int64_t type)>;
  static void SetAdapterMakerForTesting(AdapterMaker maker);

  // The real rule, without the test maker.
  static std::shared_ptr<PPApiRTCEngineInterface> MakeAdapter(int64_t type);
};

#endif
