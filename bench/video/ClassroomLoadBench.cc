// The classroom's load on one page: the teacher's camera, 1280 x 720 at 30
// frames a second, and sixteen students, 320 x 240 at 15, each from an
// engine thread of its own. Measures the frames dropped (delivered, never
// on screen) and the latency from intake to the completed swap, its median
// and 99th percentile.
//
// Each frame carries its delivery time in the first eight bytes of its Y
// plane; the host reports the element's upload of that plane and its swaps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "VideoPage.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

struct StreamPlan {
  int32_t width;
  int32_t height;
  int32_t fps;
  int count;
};
constexpr StreamPlan kPlan[] = {{1280, 720, 30, 1}, {320, 240, 15, 16}};

// One engine thread's stream: its own frame, stamped before each delivery.
struct Stream {
  Stream(const StreamPlan& plan, VideoPage::Video video) : plan(plan), video(video) {
    const picture::I420Picture picture = picture::I420Picture::Quadrants(plan.width, plan.height);
    const size_t y_bytes = size_t(plan.width) * plan.height;
    const size_t uv_bytes = y_bytes / 4;
    bytes.resize(y_bytes + 2 * uv_bytes);
    std::memcpy(bytes.data(), picture.data_y(), y_bytes);
    std::memcpy(bytes.data() + y_bytes, picture.data_u(), uv_bytes);
    std::memcpy(bytes.data() + y_bytes + uv_bytes, picture.data_v(), uv_bytes);
  }

  void Deliver() {
    const size_t y_bytes = size_t(plan.width) * plan.height;
    VideoPage::Deliver(video, plan.width, plan.height, bytes.data(), bytes.data() + y_bytes,
                       bytes.data() + y_bytes + y_bytes / 4, plan.width, plan.width / 2);
  }

  void Run(Clock::time_point start, Clock::time_point end) {
    const auto period = std::chrono::nanoseconds(1'000'000'000 / plan.fps);
    for (auto next = start; next < end; next += period) {
      std::this_thread::sleep_until(next);
      const int64_t stamp = NowNs();
      std::memcpy(bytes.data(), &stamp, sizeof stamp);
      Deliver();
      ++delivered;
    }
  }

  StreamPlan plan;
  VideoPage::Video video;
  std::vector<uint8_t> bytes;
  uint64_t delivered = 0;
};

// Follows each stamped frame from its Y upload to the end of the swap that
// showed it. Main thread only.
class FrameTracker : public host::GraphicsHost::Observer {
 public:
  void Follow(PP_Resource context, int32_t width) { tracks_[context].width = width; }

  void OnTextureUpload(PP_Resource context, int32_t width, int32_t, const void* pixels) override {
    auto track = tracks_.find(context);
    if (track == tracks_.end() || width != track->second.width || !pixels) return;
    std::memcpy(&track->second.uploaded, pixels, sizeof(int64_t));
  }
  void OnSwapPresented(PP_Resource context) override {
    auto track = tracks_.find(context);
    if (track == tracks_.end()) return;
    track->second.in_flight = std::exchange(track->second.uploaded, 0);
  }
  void OnSwapCompleted(PP_Resource context, int32_t result) override {
    auto track = tracks_.find(context);
    if (track == tracks_.end()) return;
    const int64_t stamp = std::exchange(track->second.in_flight, 0);
    if (result == PP_OK && stamp) latencies_ns_.push_back(NowNs() - stamp);
  }

  std::vector<int64_t>& latencies_ns() { return latencies_ns_; }

 private:
  struct Track {
    int32_t width = 0;
    int64_t uploaded = 0;   // stamp of the frame uploaded, not yet presented
    int64_t in_flight = 0;  // stamp of the frame whose swap is under way
  };
  std::map<PP_Resource, Track> tracks_;
  std::vector<int64_t> latencies_ns_;
};

double Percentile(std::vector<int64_t>& values, double fraction) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
  return double(values[index]);
}

void ClassroomLoad(benchmark::State& state) {
  const char* seconds_text = std::getenv("BRINDLE_LOAD_SECONDS");
  const auto seconds = std::chrono::seconds(seconds_text ? std::max(1, std::atoi(seconds_text)) : 5);

  VideoPage page;
  std::vector<std::unique_ptr<Stream>> streams;
  uint32_t uid = 1;
  for (const StreamPlan& plan : kPlan) {
    for (int i = 0; i < plan.count; ++i, ++uid) {
      const VideoPage::Video video = page.AddVideo(uid, "Cam", plan.width, plan.height);
      if (!video.element) return state.SkipWithError("no video element");
      streams.push_back(std::make_unique<Stream>(plan, video));
      // The first frame makes the textures; the load measures steady state.
      streams.back()->Deliver();
      page.HandOver(video);
    }
  }

  FrameTracker tracker;
  for (const auto& stream : streams) tracker.Follow(page.context(stream->video), stream->plan.width);
  host::GraphicsHost* graphics = page.host().graphics();
  graphics->SetObserver(&tracker);

  for (auto _ : state) {
    const auto start = Clock::now() + std::chrono::milliseconds(20);
    const auto end = start + seconds;
    std::vector<std::thread> engines;
    for (const auto& stream : streams) engines.emplace_back([&stream, start, end] { stream->Run(start, end); });
    page.host().main_loop().RunUntilTime(end);
    for (std::thread& engine : engines) engine.join();
    // The last frames reach the screen.
    page.host().main_loop().RunUntilTime(Clock::now() + std::chrono::milliseconds(200));
  }
  graphics->SetObserver(nullptr);

  uint64_t delivered = 0;
  for (const auto& stream : streams) delivered += stream->delivered;
  std::vector<int64_t>& latencies = tracker.latencies_ns();
  const uint64_t shown = latencies.size();
  state.counters["delivered"] = double(delivered);
  state.counters["dropped"] = double(delivered > shown ? delivered - shown : 0);
  state.counters["p50_ms"] = Percentile(latencies, 0.50) / 1e6;
  state.counters["p99_ms"] = Percentile(latencies, 0.99) / 1e6;
}
BENCHMARK(ClassroomLoad)->Name("classroom load")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
