#ifndef BENCH_BENCH_PAGE_H_
#define BENCH_BENCH_PAGE_H_

#include <memory>
#include <string>

#include "Host.h"
#include "PPApiRTCEngineDefaults.h"
#include "PPApiRTCEngineFactory.h"
#include "ppapi/c/ppp.h"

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
  PP_Instance engine() const { return engine_; }

 private:
  host::Host host_;
  PP_Instance engine_ = 0;
};

#endif
