// Event texts: formatting and posting, against the minimal equivalent (a
// fixed-size snprintf with no escaping).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchPage.h"
#include "PPApiRTCInstance.h"
#include "QxJsonText.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"

namespace {

void EventFormatOurs(benchmark::State& state) {
  uint32_t uid = 1000;
  for (auto _ : state) {
    std::string text = QxJsonText()
                           .Add("notify", "remoteUserJoined")
                           .Add("uId", static_cast<int32_t>(uid++))
                           .Add("streamMark", "Cam")
                           .Add("mute", 0)
                           .Finish();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(EventFormatOurs)->Name("event format/ours");

void EventFormatBaseline(benchmark::State& state) {
  uint32_t uid = 1000;
  for (auto _ : state) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), R"({"notify":"remoteUserJoined","uId":%d,"streamMark":"%s","mute":%d})",
                  static_cast<int32_t>(uid++), "Cam", 0);
    std::string text(buffer);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(EventFormatBaseline)->Name("event format/baseline");

PPApiRTCInstance* EngineElement(BenchPage& page) {
  return static_cast<PPApiRTCInstance*>(pp::Module::Get()->InstanceForPPInstance(page.engine()));
}

void EventPostOurs(benchmark::State& state) {
  BenchPage page;
  PPApiRTCInstance* engine = EngineElement(page);
  uint32_t uid = 1000;
  for (auto _ : state) {
    engine->NotifyRemoteUserJoined(uid++, "Cam", false);
    if (uid % 1024 == 0) page.host().ClearEvents();
  }
}
BENCHMARK(EventPostOurs)->Name("event post/ours");

void EventPostBaseline(benchmark::State& state) {
  BenchPage page;
  PPApiRTCInstance* engine = EngineElement(page);
  uint32_t uid = 1000;
  for (auto _ : state) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), R"({"notify":"remoteUserJoined","uId":%d,"streamMark":"%s","mute":%d})",
                  static_cast<int32_t>(uid++), "Cam", 0);
    engine->PostMessage(pp::Var(buffer));
    if (uid % 1024 == 0) page.host().ClearEvents();
  }
}
BENCHMARK(EventPostBaseline)->Name("event post/baseline");

}  // namespace
