// The engines' renderers: what each hands to the video element, and that
// unbinding waits for a delivery in progress.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AgoraVideoSinker.h"
#include "PPApiRTCVideoExports.h"
#include "PPApiRTCVideoInstance.h"
#include "PPApiRTCVideoSinker.h"
#include "VideoFixture.h"
#include "ZeltVideoSinker.h"
#include "foundation_control.h"

namespace {

using picture::I420Picture;
using Image = host::GraphicsHost::Image;

using SinkerTest = VideoFixture;

// The Zelt SDK's frame object over a test picture.
class PictureBuffer : public ZeltI420Buffer {
 public:
  explicit PictureBuffer(I420Picture picture) : picture_(std::move(picture)) {}
  int32_t width() const override { return picture_.width(); }
  int32_t height() const override { return picture_.height(); }
  const uint8_t* dataY() const override { return picture_.data_y(); }
  const uint8_t* dataU() const override { return picture_.data_u(); }
  const uint8_t* dataV() const override { return picture_.data_v(); }
  int32_t strideY() const override { return picture_.stride_y(); }
  int32_t strideU() const override { return picture_.stride_u(); }
  int32_t strideV() const override { return picture_.stride_v(); }

 private:
  I420Picture picture_;
};

// The colour seen at the centre of the view's top-left quadrant.
picture::YuvColour TopLeftSeen(int32_t degrees) {
  // Top-left colours follow the rotation table for the upright quadrant picture. Any other value,
  // 0 included, gives red, the upright top-left.
  switch (degrees) {
    case 90: return picture::kBlue;
    case 180: return picture::kWhite;
    case 270: return picture::kGreen;
    default: return picture::kRed;
  }
}

TEST(AgoraVideoSinkerTest, AnswersTheSdk) {
  std::vector<std::string> lines;
  // The tap captures the local vector by reference. It is cleared before the comparison, so no
  // later log line writes to the vector once it is gone.
  ns::control::SetLogTap([&](const std::string& line) { lines.push_back(line); });
  AgoraVideoSinker sinker(7, "Cam");
  EXPECT_TRUE(sinker.shouldInitialize());
  EXPECT_EQ(static_cast<int>(sinker.bufferType()), 2);
  EXPECT_EQ(static_cast<int>(sinker.pixelFormat()), 1);
  sinker.shouldStart();
  sinker.shouldStop();
  sinker.shouldDispose();
  ns::control::SetLogTap(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"Agora engine should start. callbacked",
                                             "Agora engine should stop. callbacked",
                                             "Agora engine should dispose. callbacked"}));
}

TEST(AgoraVideoSinkerTest, QuarterTurnsBecomeDegrees) {
  struct Case {
    int64_t quarter_turns;
    int32_t degrees;
  };
  // Only 0 to 3 map to multiples of 90. -1 gives 0, not 270, so out-of-range counts are read as no
  // turn rather than wrapped.
  for (const Case& c : {Case{0, 0}, Case{1, 90}, Case{2, 180}, Case{3, 270}, Case{4, 0}, Case{-1, 0},
                        Case{int64_t{1} << 40, 0}}) {
    EXPECT_EQ(AgoraVideoSinker::RotationDegrees(c.quarter_turns), c.degrees) << c.quarter_turns;
  }
}

TEST(VideoSinkerTest, KeepsItsUserIdAndMark) {
  const std::string mark31(31, 'm');
  // The 64-bit id is (5 << 32) | 42; only its low 32 bits, 42, come back. A 31-character mark is
  // kept whole.
  ZeltVideoSinker sinker((uint64_t{5} << 32) | 42, mark31.c_str());
  EXPECT_EQ(sinker.getSinkerUID(), 42u);
  EXPECT_EQ(std::string(sinker.getSinkerStreamMark()), mark31);
  // A new sinker has no element until setRTCVideoInstance.
  EXPECT_EQ(sinker.getRTCVideoInstance(), nullptr);
  sinker.setStreamName("stream-42");
  EXPECT_EQ(sinker.streamName(), "stream-42");
}

TEST_F(SinkerTest, AgoraFramesArePackedAndTurnedByQuarterTurns) {
  const PP_Instance video = EmbedVideoWithView(320, 240);
  AgoraVideoSinker sinker(7, "Cam");
  sinker.setRTCVideoInstance(Video(video));
  // 641 x 361: chroma planes of 321 x 181, U at 231,401 and V at 289,502
  // bytes. Wrong offsets or strides show as wrong colours.
  const std::vector<uint8_t> packed = I420Picture::Quadrants(641, 361).Packed();
  ASSERT_EQ(packed.size(), 347603u);
  for (int64_t quarter_turns : {0, 1, 2, 3}) {
    // Read before each delivery, so the wait below sees this frame's three uploads and not an
    // earlier frame's.
    const uint64_t uploads = Uploads();
    // The SDK's size is a pair of doubles, truncated.
    sinker.renderRawData(packed.data(), CGSize{641.9, 361.2}, quarter_turns);
    RunUntil([&] { return Uploads() == uploads + 3; });
    WaitForSwaps();
    const Image image = Visible(video);
    // Quarter turns times 90 give the degrees that TopLeftSeen takes.
    EXPECT_TRUE(PixelNear(image, 80, 60, ExpectedRgb(TopLeftSeen(int32_t(quarter_turns) * 90))))
        << quarter_turns << " quarter turns";
  }
  // Unbound before the sinker and element go out of scope.
  sinker.setRTCVideoInstance(nullptr);
}

TEST_F(SinkerTest, ZeltFramesKeepTheirStridesAndDegrees) {
  const PP_Instance video = EmbedVideoWithView(320, 240);
  ZeltVideoSinker sinker(7, "Cam");
  sinker.setRTCVideoInstance(Video(video));
  auto frame = std::make_shared<PictureBuffer>(I420Picture::Quadrants(320, 240, 352, 200));
  // The last value has 90 in its low 32 bits. The expectation makes it show upright: 4294967386 >
  // 270 gives 0.
  for (int64_t degrees : {int64_t{0}, int64_t{90}, int64_t{180}, int64_t{270}, int64_t{1} << 32 | 90}) {
    const uint64_t uploads = Uploads();
    sinker.renderI420RawData(frame, degrees);
    RunUntil([&] { return Uploads() == uploads + 3; });
    WaitForSwaps();
    const int32_t expected = degrees > 270 ? 0 : int32_t(degrees);
    EXPECT_TRUE(PixelNear(Visible(video), 80, 60, ExpectedRgb(TopLeftSeen(expected)))) << degrees << " degrees";
  }
  sinker.setRTCVideoInstance(nullptr);
}

TEST_F(SinkerTest, UnboundSinkersAndNullElementsDoNothing) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  // Each call below is expected to post nothing to the main loop, so the count must stay at this
  // baseline.
  const size_t queued = Queued();
  const I420Picture picture = I420Picture::Solid(64, 48, picture::kRed);
  const std::vector<uint8_t> packed = picture.Packed();
  AgoraVideoSinker agora(7, "Cam");
  agora.renderRawData(packed.data(), CGSize{64, 48}, 0);
  ZeltVideoSinker zelt(7, "Cam");
  zelt.renderI420RawData(std::make_shared<PictureBuffer>(picture), 0);
  zelt.renderI420RawData(nullptr, 0);
  zelt.setIsMirror(true);
  // Both exports are given a null element, and the element's mirror flag must stay off.
  OnRTCVideoData(nullptr, 64, 48, picture.data_y(), picture.data_u(), picture.data_v(), 64, 32, 32, 0);
  setIsMirror(nullptr, true);
  EXPECT_EQ(Queued(), queued);
  EXPECT_FALSE(Video(video)->IsMirror());

  // A bound Agora sinker refuses a size no frame has.
  agora.setRTCVideoInstance(Video(video));
  // A negative width, a huge height and null data are each expected to be refused by a bound
  // sinker.
  agora.renderRawData(packed.data(), CGSize{-64, 1e300}, 0);
  agora.renderRawData(nullptr, CGSize{64, 48}, 0);
  EXPECT_EQ(Queued(), queued);
  agora.setRTCVideoInstance(nullptr);
}

TEST_F(SinkerTest, MirroringReachesTheBoundElementAndOnlyAChangeMovesTheQuad) {
  const PP_Instance video = EmbedVideoWithView(320, 240);
  PPApiRTCVideoInstance* element = Video(video);
  ZeltVideoSinker sinker(7, "Cam");
  sinker.setRTCVideoInstance(element);
  DeliverAndShow(video, I420Picture::Quadrants(320, 240));
  const PPApiRTCVideoInstance::QxQuad upright = element->vertices();

  // Setting the flag already held leaves the quad identical. The sinker's setIsMirror reaches the
  // bound element and flips the sign of the x values, and clearing the flag restores the quad
  // exactly.
  setIsMirror(element, false);  // the flag it has
  EXPECT_EQ(element->vertices(), upright);
  sinker.setIsMirror(true);
  EXPECT_TRUE(element->IsMirror());
  EXPECT_EQ(element->vertices()[0], -upright[0]) << "the quad's x values change sign";
  setIsMirror(element, false);
  EXPECT_EQ(element->vertices(), upright);
  sinker.setRTCVideoInstance(nullptr);
}

// Exposes the base sinker's delivery so a test can hold one open.
class HoldingSinker : public PPApiRTCVideoSinker {
 public:
  using PPApiRTCVideoSinker::PPApiRTCVideoSinker;
  template <typename Function>
  void Deliver(Function&& deliver) {
    DeliverToBoundInstance(std::forward<Function>(deliver));
  }
};

TEST_F(SinkerTest, UnbindingWaitsForADeliveryInProgress) {
  const PP_Instance video = EmbedVideo(7);
  HoldingSinker sinker(7, "Cam");
  sinker.setRTCVideoInstance(Video(video));

  std::mutex order_mutex;
  std::vector<std::string> order;
  auto note = [&](const char* what) {
    std::lock_guard<std::mutex> lock(order_mutex);
    order.push_back(what);
  };
  // The unbinding starts only after the engine thread is inside the delivery, which then blocks on
  // finish.
  std::promise<void> entered;
  std::promise<void> finish;
  std::thread engine([&] {
    sinker.Deliver([&](PPApiRTCVideoInstance*) {
      entered.set_value();
      finish.get_future().wait();
      note("delivery ended");
    });
  });
  entered.get_future().wait();
  // Set just before the unbinding call, so the sleep below overlaps it.
  std::promise<void> unbinding;
  std::thread main_side([&] {
    unbinding.set_value();
    sinker.setRTCVideoInstance(nullptr);
    note("unbound");
  });
  unbinding.get_future().wait();
  // Give a wrong unbinding the chance to return early.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  finish.set_value();
  engine.join();
  main_side.join();
  // An unbinding that did not wait for the delivery would note "unbound" during the sleep, before
  // "delivery ended".
  EXPECT_EQ(order, (std::vector<std::string>{"delivery ended", "unbound"}));
}

TEST_F(SinkerTest, FramesFromAnEngineThreadWhileTheElementGoes) {
  const PP_Instance video = EmbedVideoWithView(160, 120);
  AgoraVideoSinker sinker(7, "Cam");
  sinker.setRTCVideoInstance(Video(video));
  const std::vector<uint8_t> packed = I420Picture::Quadrants(160, 120).Packed();
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    while (!stop.load()) {
      // One quarter turn per frame. The loop keeps calling after the unbinding, and those calls
      // must do nothing.
      sinker.renderRawData(packed.data(), CGSize{160, 120}, 1);
      std::this_thread::yield();
    }
  });
  // At least 30 uploads shows frames are flowing when the element is taken away.
  RunUntil([&] { return Uploads() >= 30; });
  // As the engine element does: unbind, then the element goes.
  sinker.setRTCVideoInstance(nullptr);
  host_->Remove(video);
  // Frames posted before the unbinding still run after the removal. Drain waits until only the
  // pump is left.
  Drain();
  // Stopped only after draining, so the unbound sinker receives frames the whole time.
  stop.store(true);
  engine.join();
}

}  // namespace
