// Event texts: formatting and posting, against the minimal equivalent (a
// fixed-size snprintf with no escaping).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchPage.h"
#include "Pairing.h"
#include "QxJsonText.h"
#include "ppapi/cpp/instance.h"

namespace {

// No escaping: only text without quotes or backslashes can go into streamMark.
constexpr char kEventFormat[] = R"({"notify":"remoteUserJoined","uId":%d,"streamMark":"%s","mute":%d})";

std::string FormatOurs(uint32_t uid) {
  return QxJsonText()
      .Add("notify", "remoteUserJoined")
      .Add("uId", static_cast<int32_t>(uid))
      .Add("streamMark", "Cam")
      .Add("mute", 0)
      .Finish();
}

// The longest text, with a ten-digit negative uId, is 75 characters, within the 128-byte buffer.
void FormatBaseline(uint32_t uid, char (&buffer)[128]) {
  std::snprintf(buffer, sizeof(buffer), kEventFormat, static_cast<int32_t>(uid), "Cam", 0);
}

void EventFormat(benchmark::State& state) {
  // Shared by both sides and raised every repetition, so each text carries a new number.
  uint32_t uid = 1000;
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          std::string text = FormatOurs(uid++);
          benchmark::DoNotOptimize(text);
        });
      },
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          char buffer[128];
          FormatBaseline(uid++, buffer);
          // Copied into a string so the baseline also pays for the allocation that ours returns.
          std::string text(buffer);
          benchmark::DoNotOptimize(text);
        });
      });
}
BENCHMARK(EventFormat)->Name("event format")->Apply(bench::Paired);

void EventPost(benchmark::State& state) {
  BenchPage page;
  PPApiRTCInstance* engine = page.element();
  uint32_t uid = 1000;
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          engine->NotifyRemoteUserJoined(uid++, "Cam", false);
          // Both sides count their posts, so the host lets its stored texts go at the same pace.
          page.Posted();
        });
      },
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          char buffer[128];
          FormatBaseline(uid++, buffer);
          engine->PostMessage(pp::Var(buffer));
          page.Posted();
        });
      });
}
BENCHMARK(EventPost)->Name("event post")->Apply(bench::Paired);

}  // namespace
