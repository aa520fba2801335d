// Engine threads push frames as fast as they can into up to 32 video
// elements while the main thread creates, resizes, context-loses and
// destroys elements and binds and unbinds sinkers through the engine
// element. No crash, no sanitizer report, and each element holds at most
// one frame buffer.
//
// BRINDLE_STRESS_SECONDS sets how long it runs (default 4); BRINDLE_STRESS_SEED
// repeats a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "AgoraVideoSinker.h"
#include "GraphicsHost.h"
#include "PPApiRTCEngineDefaults.h"
#include "PPApiRTCEngineFactory.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoInstance.h"
#include "PluginFixture.h"
#include "StressSettings.h"
#include "TestPicture/I420Picture.h"

namespace {

constexpr int kMaxElements = 32;
constexpr int kUsers = 40;
constexpr int kEngineThreads = 4;

// Makes Agora sinkers the engine threads can find; the engine element binds
// and destroys them as it does with a real adapter.
class StressAdapter : public PPApiRTCEngineDefaults {
 public:
  PPApiRTCVideoSinker* createVideoSinker(uint32_t uid, const char* stream) override {
    auto sinker = std::make_shared<AgoraVideoSinker>(uid, stream);
    std::lock_guard<std::mutex> lock(mutex_);
    sinkers_.push_back(sinker);
    return sinker.get();
  }
  void destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t) override {
    if (!sinker) return;
    sinker->setRTCVideoInstance(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(sinkers_, [&](const auto& held) { return held.get() == sinker; });
  }
  void videoSinkerBindVideoInstance(PPApiRTCVideoInstance* video, PPApiRTCVideoSinker* sinker) override {
    if (sinker) sinker->setRTCVideoInstance(video);
  }
  uint32_t videoSinkerGetUId(PPApiRTCVideoSinker* sinker) override {
    return sinker ? sinker->getSinkerUID() : kPPApiRTCNoSinkerUId;
  }
  const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) override {
    return sinker ? sinker->getSinkerStreamMark() : nullptr;
  }

  // What the engine threads render into; a sinker stays alive while a
  // thread holds it, as a real engine keeps its renderers.
  std::vector<std::shared_ptr<AgoraVideoSinker>> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sinkers_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<AgoraVideoSinker>> sinkers_;  // guarded by mutex_
};

class VideoStressTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    adapter_ = std::make_shared<StressAdapter>();
    PPApiRTCEngineFactory::SetAdapterMakerForTesting(
        [adapter = adapter_](int64_t) -> std::shared_ptr<PPApiRTCEngineInterface> { return adapter; });
    engine_id_ = EmbedEngine();
  }

  PPApiRTCVideoInstance* Video(PP_Instance id) const {
    return static_cast<PPApiRTCVideoInstance*>(module()->InstanceForPPInstance(id));
  }

  std::shared_ptr<StressAdapter> adapter_;
  PP_Instance engine_id_ = 0;
};

TEST_F(VideoStressTest, FramesFlowWhileElementsAndSinkersComeAndGo) {
  const int seconds = stress::StressSeconds(4);
  const unsigned seed = stress::StressSeed();
  SCOPED_TRACE("BRINDLE_STRESS_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);

  // Packed frames of a few sizes, as the Agora engine hands them over.
  const std::vector<picture::I420Picture> frames = {
      picture::I420Picture::Quadrants(320, 240), picture::I420Picture::Quadrants(641, 361),
      picture::I420Picture::Quadrants(160, 120)};
  size_t largest_frame = 0;
  for (const auto& frame : frames) largest_frame = std::max(largest_frame, frame.Packed().size());

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> delivered{0};
  std::vector<std::thread> engine_threads;
  for (int t = 0; t < kEngineThreads; ++t) {
    engine_threads.emplace_back([&, t] {
      std::vector<std::vector<uint8_t>> packed;
      for (const auto& frame : frames) packed.push_back(frame.Packed());
      uint64_t n = static_cast<uint64_t>(t);
      while (!stop.load()) {
        const auto sinkers = adapter_->Snapshot();
        for (const auto& sinker : sinkers) {
          const auto& bytes = packed[n % packed.size()];
          const auto& frame = frames[n % frames.size()];
          sinker->renderRawData(bytes.data(), CGSize{double(frame.width()), double(frame.height())},
                                static_cast<int64_t>(n % 4));
          ++n;
          delivered.fetch_add(1, std::memory_order_relaxed);
        }
        if (sinkers.empty()) std::this_thread::yield();
      }
    });
  }

  std::vector<PP_Instance> elements;
  auto pick = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
  auto user = [&] { return static_cast<uint32_t>(1 + pick(kUsers)); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Every round does each kind of action once, in a random order, so even
  // a slow (sanitized) run covers them all.
  constexpr int kKinds = 7;
  std::vector<int> round;
  int actions = 0;
  while (std::chrono::steady_clock::now() < deadline || actions < kKinds) {
    if (round.empty()) {
      for (int kind = 0; kind < kKinds; ++kind) round.push_back(kind);
      std::shuffle(round.begin(), round.end(), random);
    }
    const int kind = round.back();
    round.pop_back();
    switch (kind) {
      case 0:
      case 5:  // elements come twice as often as they go
        if (elements.size() < kMaxElements) {
          if (auto id = Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(user())}})) {
            elements.push_back(*id);
            host_->ChangeView(*id, 80 + static_cast<int32_t>(pick(240)), 60 + static_cast<int32_t>(pick(180)));
          }
        }
        break;
      case 1:
        Post(engine_id_, {{"command", "previewRemote"}, {"uid", user()}, {"streamMark", "Cam"}});
        break;
      case 2:
        if (!elements.empty()) {
          const size_t i = pick(elements.size());
          host_->Remove(elements[i]);
          elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      case 3:
        if (!elements.empty()) {
          host_->ChangeView(elements[pick(elements.size())], 80 + static_cast<int32_t>(pick(400)),
                            60 + static_cast<int32_t>(pick(300)));
        }
        break;
      case 4:
        if (!elements.empty()) host_->LoseContext(elements[pick(elements.size())]);
        break;
      default:
        host_->RunFor(std::chrono::milliseconds(1 + pick(4)));
        break;
    }
    ++actions;
    // Memory stays at one frame per element, whatever the engines send.
    for (PP_Instance id : elements) ASSERT_LE(Video(id)->FrameBufferBytes(), largest_frame);
    TakePageTexts();
  }
  // On a loaded machine the engine threads may not have run while a sinker
  // stood: give them one and wait for their first frame (ctest's time-out
  // bounds a flow that never starts).
  if (delivered.load() == 0) {
    Post(engine_id_, {{"command", "previewRemote"}, {"uid", user()}, {"streamMark", "Cam"}});
    while (delivered.load() == 0) host_->RunFor(std::chrono::milliseconds(10));
  }
  stop = true;
  for (auto& thread : engine_threads) thread.join();
  for (PP_Instance id : elements) host_->Remove(id);
  host_->RunFor(std::chrono::milliseconds(20));

  EXPECT_GT(delivered.load(), 0u);
  RecordProperty("frames_delivered", std::to_string(delivered.load()));
  RecordProperty("actions", std::to_string(actions));
}

}  // namespace
