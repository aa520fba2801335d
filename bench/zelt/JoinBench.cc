// Join -> "didJoinChannel" on the Zelt engine with the camera denied, against
// the same join with a camera: the loadable plug-in in the page host, a
// teacher who previews and then joins. Timed from the join command to the
// moment the event is posted, on whichever thread posts it.
//
// Each repetition embeds a fresh engine element and removes it afterwards:
// a new adapter over a new engine, with no placeholder picture loaded, as
// in a fresh process. The module stays loaded, and the picture's file stays
// in the page cache after the first read.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "AVFoundation/AVCaptureDevice.h"
#include "Host.h"
#include "Pairing.h"
#include "media_control.h"
#include "zelt_control.h"

namespace {

constexpr uint32_t kTeacher = 1001;
const nlohmann::json kPreview = {{"command", "preview"}, {"uid", kTeacher}, {"isTeacher", 1}};
const nlohmann::json kJoin = {{"command", "joinChannel"}, {"uId", kTeacher}, {"cId", "class-101"}, {"cKey", "key"}};
constexpr const char* kJoinedMark = "\"didJoinChannel\"";
constexpr std::chrono::seconds kJoinTimeout(10);

class ZeltJoinPage {
 public:
  ZeltJoinPage() {
    media::control::Reset();
    host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error_);
    host_.SetEventSink([this](const host::HostEvent& event) {
      const bench::Clock::time_point now = bench::Clock::now();
      if (event.kind == host::HostEvent::Kind::kPage && event.text.find(kJoinedMark) != std::string::npos) {
        joined_at_.store(now.time_since_epoch().count());
      }
    });
  }
  ~ZeltJoinPage() {
    host_.SetEventSink(nullptr);
    host_.ShutdownModule();
    media::control::Reset();
  }
  ZeltJoinPage(const ZeltJoinPage&) = delete;
  ZeltJoinPage& operator=(const ZeltJoinPage&) = delete;

  // Empty while every join has gone as it should.
  const std::string& error() const { return error_; }

  // Seconds of `repetitions` joins with the camera's authorisation set so.
  double TimeJoins(int64_t repetitions, av::AVAuthorizationStatus camera) {
    double timed = 0;
    for (int64_t i = 0; i < repetitions && error_.empty(); ++i) timed += TimeJoin(camera);
    return timed;
  }

 private:
  double TimeJoin(av::AVAuthorizationStatus camera) {
    media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, camera);
    const std::optional<PP_Instance> engine = host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}});
    if (!engine) return Fail("no engine element");
    host_.PostJsonToPlugin(*engine, kPreview);
    joined_at_.store(0);
    const bench::Clock::time_point start = bench::Clock::now();
    host_.PostJsonToPlugin(*engine, kJoin);
    const bool joined = host_.RunUntil([this] { return joined_at_.load() != 0; }, kJoinTimeout);
    const bench::Clock::time_point end{bench::Clock::duration(joined_at_.load())};
    host_.Remove(*engine);
    host_.ClearEvents();
    if (!joined) return Fail("no \"didJoinChannel\"");
    if (zelt::control::EngineRunning()) return Fail("the engine outlived its element");
    return std::chrono::duration<double>(end - start).count();
  }

  double Fail(const char* what) {
    error_ = what;
    return 0;
  }

  host::Host host_;
  std::string error_;
  std::atomic<bench::Clock::rep> joined_at_{0};
};

void JoinWithCameraDenied(benchmark::State& state) {
  ZeltJoinPage page;
  if (!page.error().empty()) return state.SkipWithError(page.error().c_str());
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) { return page.TimeJoins(repetitions, av::AVAuthorizationStatusDenied); },
      [&](int64_t repetitions) { return page.TimeJoins(repetitions, av::AVAuthorizationStatusAuthorized); },
      {.repetitions = 1});
  if (!page.error().empty()) state.SkipWithError(page.error().c_str());
}
BENCHMARK(JoinWithCameraDenied)->Name("join -> didJoinChannel, camera denied")->Apply(bench::Paired);

}  // namespace
