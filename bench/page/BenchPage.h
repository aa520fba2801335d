#ifndef BENCH_BENCH_PAGE_H_
#define BENCH_BENCH_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "Host.h"
#include "PPApiRTCEngineDefaults.h"
#include "PPApiRTCEngineFactory.h"
#include "PPApiRTCInstance.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module.h"

// A page host with the plug-in linked in and one engine element whose
// adapter does nothing, so a benchmark measures the element alone.
class BenchPage {
 public:
  BenchPage() {
    PPApiRTCEngineFactory::SetAdapterMakerForTesting(
        [](int64_t) -> std::shared_ptr<PPApiRTCEngineInterface> { return std::make_shared<PPApiRTCEngineDefaults>(); });
    std::string error;
    host_.AttachPlugin({&PPP_InitializeModule, &PPP_GetInterface, &PPP_ShutdownModule}, &error);
    engine_ = host_.Embed({{"type", "application/x-rtc-engine"}}).value_or(0);
  }
  ~BenchPage() {
    host_.ShutdownModule();
    PPApiRTCEngineFactory::SetAdapterMakerForTesting(nullptr);
  }

  host::Host& host() { return host_; }
  PPApiRTCInstance* element() const {
    return static_cast<PPApiRTCInstance*>(pp::Module::Get()->InstanceForPPInstance(engine_));
  }

  // After each post: the host keeps every text posted, and lets them go
  // now and then.
  void Posted() {
    if (++posted_ % kClearEvery == 0) host_.ClearEvents();
  }

 private:
  static constexpr uint64_t kClearEvery = 1024;

  host::Host host_;
  PP_Instance engine_ = 0;
  uint64_t posted_ = 0;
};

#endif
