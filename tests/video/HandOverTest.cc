// The video element's frame hand-over: what is dropped, what is shown, how
// many swaps fly, new contexts, failures and destruction.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "PPApiRTCVideoExports.h"
#include "PPApiRTCVideoInstance.h"
#include "VideoFixture.h"

namespace {

using picture::I420Picture;
using Image = host::GraphicsHost::Image;

using HandOverTest = VideoFixture;

::testing::AssertionResult AllBlack(const Image& image) {
  // An image that could not be read fails, rather than passing as vacuously black.
  if (image.rgba.empty()) return ::testing::AssertionFailure() << "no image";
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      ::testing::AssertionResult black = PixelNear(image, x, y, kBlackRgb);
      // The first pixel off ends the scan, carrying PixelNear's message.
      if (!black) return black;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(HandOverTest, FramesBeforeTheFirstViewAreDroppedAndNothingIsPosted) {
  const PP_Instance video = EmbedVideo(7);
  const size_t queued = Queued();
  // With no view there is no context, so the frame is dropped at once instead of being queued for
  // later.
  Deliver(video, I420Picture::Solid(64, 48, picture::kRed));
  EXPECT_EQ(Queued(), queued) << "a frame without a context was handed over";

  ShowView(video, 64, 48);
  Drain();
  // The dropped frame is not kept for the view that comes afterwards: nothing is uploaded and the
  // picture stays black.
  EXPECT_EQ(Uploads(), 0u);
  EXPECT_TRUE(AllBlack(Visible(video))) << "black until the first frame";
}

TEST_F(HandOverTest, AFrameArrivingWhileOneIsPendingIsDroppedAndThePendingOneShown) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  const size_t queued = Queued();
  Deliver(video, I420Picture::Solid(64, 48, picture::kRed));
  // While the red frame is still in transit, green is dropped rather than replacing it.
  Deliver(video, I420Picture::Solid(64, 48, picture::kGreen));
  EXPECT_EQ(Queued(), queued + 1) << "only the first frame is in transit";

  // Three uploads make one frame, one per plane, as the last test records.
  RunUntil([&] { return Uploads() == 3; });
  WaitForSwaps();
  Drain();
  EXPECT_EQ(Uploads(), 3u) << "the second frame was uploaded too";
  EXPECT_TRUE(PixelNear(Visible(video), 32, 24, ExpectedRgb(picture::kRed)));

  // Once the first is in the textures the next is taken.
  EXPECT_TRUE(PixelNear(DeliverAndShow(video, I420Picture::Solid(64, 48, picture::kGreen)), 32, 24,
                        ExpectedRgb(picture::kGreen)));
}

TEST_F(HandOverTest, OneSwapInFlightAndOneRepaintOwed) {
  // Held swaps do not complete, which lets the test look at the element while a swap is in flight.
  graphics().HoldSwaps(true);
  const PP_Instance video = EmbedVideo(7);
  host_->ChangeView(video, 64, 48);
  const host::GraphicsHost::Counters& counters = graphics().counters();
  ASSERT_EQ(counters.swaps, 1u) << "the new context's black";

  // Two frames handed over while that swap flies: uploaded, not drawn.
  Deliver(video, I420Picture::Solid(64, 48, picture::kRed));
  // Each frame uploads its three planes at once, but drawing waits for the swap.
  RunUntil([&] { return Uploads() == 3; });
  Deliver(video, I420Picture::Solid(64, 48, picture::kBlue));
  RunUntil([&] { return Uploads() == 6; });
  EXPECT_EQ(counters.swaps, 1u);

  // The swap completes: one repaint, of the last frame.
  graphics().HoldSwaps(false);
  graphics().HoldSwaps(true);
  RunUntil([&] { return counters.swaps == 2; });
  // The repaint draws the latest upload, blue; red is never presented.
  EXPECT_TRUE(PixelNear(Visible(video), 32, 24, ExpectedRgb(picture::kBlue)));
  graphics().HoldSwaps(false);
  RunUntil([&] { return counters.swaps_completed == 2; });
  Drain();
  EXPECT_EQ(counters.swaps, 2u) << "frames uploaded during one swap cost one repaint";
  // The count of refused swaps stays zero only if the element never swaps while its own swap is in
  // flight.
  EXPECT_EQ(counters.swaps_refused, 0u) << "a swap was made while one was in flight";
}

TEST_F(HandOverTest, ASwapOfAReplacedContextLeavesTheNewContextsFlightAlone) {
  graphics().HoldSwaps(true);
  const PP_Instance video = EmbedVideo(7);
  host_->ChangeView(video, 64, 48);  // swap 1, first context
  host_->ChangeView(video, 80, 60);  // swap 2, second context
  ASSERT_EQ(graphics().counters().swaps, 2u);

  // Swap 1 completes; swap 2 still flies, so a frame now only uploads.
  ASSERT_TRUE(graphics().ReleaseHeldSwap());
  RunUntil([&] { return graphics().counters().swaps_completed == 1; });
  Deliver(video, I420Picture::Solid(80, 60, picture::kGreen));
  // The frame uploads, but the swap count stays at 2 because the current context's swap still
  // flies.
  RunUntil([&] { return Uploads() == 3; });
  EXPECT_EQ(graphics().counters().swaps, 2u);
  EXPECT_EQ(graphics().counters().swaps_refused, 0u) << "a swap was made while the new context's flew";

  graphics().HoldSwaps(false);
  // Releasing the rest lets the owed repaint run as swap 3. The checked pixel, 40,30, is the
  // middle of the 80x60 view.
  RunUntil([&] { return graphics().counters().swaps == 3; });
  WaitForSwaps();
  EXPECT_TRUE(PixelNear(Visible(video), 40, 30, ExpectedRgb(picture::kGreen)));
}

TEST_F(HandOverTest, BlackBeforeTheFirstFrameAndAfterEveryNewContext) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  EXPECT_TRUE(AllBlack(Visible(video)));
  const I420Picture frame = I420Picture::Solid(64, 48, picture::kWhite);
  EXPECT_TRUE(PixelNear(DeliverAndShow(video, frame), 10, 10, ExpectedRgb(picture::kWhite)));

  // A new view size: a new context, black at the new size.
  ShowView(video, 96, 72);
  Image image = Visible(video);
  EXPECT_EQ(image.width, 96);
  EXPECT_TRUE(AllBlack(image));
  EXPECT_TRUE(PixelNear(DeliverAndShow(video, frame), 10, 10, ExpectedRgb(picture::kWhite)));

  // A lost context: replaced, black again, and frames show on the new one.
  const uint64_t contexts = graphics().counters().contexts_created;
  host_->LoseContext(video);
  RunUntil([&] { return graphics().counters().contexts_created == contexts + 1; });
  WaitForSwaps();
  EXPECT_TRUE(AllBlack(Visible(video)));
  EXPECT_TRUE(PixelNear(DeliverAndShow(video, frame), 10, 10, ExpectedRgb(picture::kWhite)));
}

TEST_F(HandOverTest, ALostContextEndsItsSwapInFlightAndIsReplaced) {
  graphics().HoldSwaps(true);
  const PP_Instance video = EmbedVideo(7);
  host_->ChangeView(video, 64, 48);
  Deliver(video, I420Picture::Solid(64, 48, picture::kWhite));
  // The frame is in the textures, but it can only be drawn once the held swap ends.
  RunUntil([&] { return Uploads() == 3; });  // drawn once the swap ends
  const host::GraphicsHost::Counters& counters = graphics().counters();
  ASSERT_EQ(counters.swaps, 1u);

  host_->LoseContext(video);
  // The held swap ends with the loss; then the element makes a new context
  // whose first picture is black.
  RunUntil([&] { return counters.contexts_created == 2; });
  EXPECT_EQ(counters.swaps_completed, 1u);
  EXPECT_EQ(counters.swaps, 2u) << "one swap for the new context's black";
  // The frame uploaded to the lost context is not redrawn on the new one.
  EXPECT_TRUE(AllBlack(Visible(video)));
}

TEST_F(HandOverTest, ViewsWithoutASizeOrWithTheSameSizeMakeNoContext) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  const uint64_t contexts = graphics().counters().contexts_created;
  // Zero sides and a repeat of the current size all leave the context alone. The same size is
  // checked last, after the zero-sized views.
  for (auto [width, height] : {std::pair{0, 48}, std::pair{64, 0}, std::pair{0, 0}, std::pair{64, 48}}) {
    host_->ChangeView(video, width, height);
    EXPECT_EQ(graphics().counters().contexts_created, contexts) << width << "x" << height;
  }
}

TEST_F(HandOverTest, TexturesAreRecreatedOnlyForANewSize) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  // TexImage2D defines texture storage, three times per size, once per plane.
  auto definitions = [&] { return graphics().GlCallCount("TexImage2D"); };
  DeliverAndShow(video, I420Picture::Solid(64, 48, picture::kRed));
  EXPECT_EQ(definitions(), 3u);
  const PPApiRTCVideoInstance::QxQuad quad = Video(video)->vertices();
  DeliverAndShow(video, I420Picture::Solid(64, 48, picture::kGreen));
  EXPECT_EQ(definitions(), 3u) << "a frame of the same size only uploads";
  // 64x24 changes both the size and the aspect ratio: three more definitions and different
  // vertices.
  DeliverAndShow(video, I420Picture::Solid(64, 24, picture::kBlue));
  EXPECT_EQ(definitions(), 6u);
  EXPECT_NE(Video(video)->vertices(), quad) << "a new aspect gives a new quad";
}

TEST_F(HandOverTest, AHandOverWithoutAContextIsRetriedUntilOneExists) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  // A view the browser refuses a context for: the element has none now.
  const int32_t too_large = 20000;
  // The browser refuses a context for this size, so the element is left with none.
  host_->ChangeView(video, too_large, too_large);
  Deliver(video, I420Picture::Solid(64, 48, picture::kRed));
  // The count is taken after the red delivery, so the pending hand-over is already included.
  const uint64_t retries_before = Queued();
  // Long enough for two retries; nothing can happen before a context.
  host_->RunFor(std::chrono::milliseconds(250));
  EXPECT_EQ(Uploads(), 0u);
  // Each retry replaces its own queued hand-over rather than adding one.
  EXPECT_EQ(Queued(), retries_before) << "the retry keeps one hand-over queued";
  Deliver(video, I420Picture::Solid(64, 48, picture::kGreen));  // dropped: one is pending

  ShowView(video, 64, 48);
  RunUntil([&] { return Uploads() == 3; });
  WaitForSwaps();
  // The red frame that waited through the retries is the one shown; the green frame was never
  // kept.
  EXPECT_TRUE(PixelNear(Visible(video), 32, 24, ExpectedRgb(picture::kRed)));
}

TEST_F(HandOverTest, GeometryThatMakesNoSenseIsDroppedAtIntake) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  const I420Picture frame = I420Picture::Solid(64, 48, picture::kRed);
  const uint8_t* y = frame.data_y();
  const uint8_t* u = frame.data_u();
  const uint8_t* v = frame.data_v();
  constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    int32_t width, height;
    const uint8_t *y, *u, *v;
    int32_t stride_y, stride_u, stride_v;
  };
  // These rows mirror the refusals in the layout test, plus missing planes. Each must be refused
  // before anything is queued.
  const Case cases[] = {
      {"zero width", 0, 48, y, u, v, 64, 32, 32},
      {"negative height", 64, -48, y, u, v, 64, 32, 32},
      {"no Y plane", 64, 48, nullptr, u, v, 64, 32, 32},
      {"no U plane", 64, 48, y, nullptr, v, 64, 32, 32},
      {"no V plane", 64, 48, y, u, nullptr, 64, 32, 32},
      {"Y stride below the width", 64, 48, y, u, v, 63, 32, 32},
      {"V stride below the chroma width", 64, 48, y, u, v, 64, 32, 31},
      {"sizes whose product overflows", 65536, 65536, y, u, v, 65536, 32768, 32768},
      {"a stride past any frame", 64, 48, y, u, v, kHuge, 32, 32},
  };
  const size_t queued = Queued();
  for (const Case& c : cases) {
    OnRTCVideoData(Video(video), c.width, c.height, c.y, c.u, c.v, c.stride_y, c.stride_u, c.stride_v, 0);
    EXPECT_EQ(Queued(), queued) << c.what;
  }
  // The refusals leave no pending state behind, so a valid frame is still taken and drawn.
  EXPECT_TRUE(PixelNear(DeliverAndShow(video, frame), 32, 24, ExpectedRgb(picture::kRed)))
      << "a sane frame is still taken";
}

TEST_F(HandOverTest, DestroyedWithAFramePendingAndASwapInFlight) {
  graphics().HoldSwaps(true);
  const PP_Instance video = EmbedVideo(7);
  host_->ChangeView(video, 64, 48);
  ASSERT_EQ(graphics().counters().swaps, 1u);
  const size_t queued = Queued();
  Deliver(video, I420Picture::Solid(64, 48, picture::kRed));
  ASSERT_EQ(Queued(), queued + 1);

  // The element is removed while its hand-over is queued and its swap is held. Only then is the
  // swap released.
  host_->Remove(video);
  graphics().HoldSwaps(false);
  Drain();
  // The queued hand-over finds its element gone and uploads nothing.
  EXPECT_EQ(Uploads(), 0u) << "the hand-over ran after the element went";
  EXPECT_EQ(graphics().counters().swaps_completed, 1u);
  // The swap's completion still arrives, but no repaint follows for the removed element.
  EXPECT_EQ(graphics().counters().swaps, 1u) << "a repaint ran after the element went";
}

TEST_F(HandOverTest, WithoutTheGLBindingTheElementSaysSoAndTakesNoFrame) {
  // Graphics are unavailable only during embedding. Offering them again later does not help,
  // because the element has already given up.
  graphics().SetOffersGraphics(false);
  const PP_Instance video = EmbedVideo(7);
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{"Unable to initialize GL PPAPI!"});
  graphics().SetOffersGraphics(true);

  host_->ChangeView(video, 64, 48);
  const size_t queued = Queued();
  Deliver(video, I420Picture::Solid(64, 48, picture::kRed));
  host_->LoseContext(video);
  Drain();
  // Neither a view, a frame nor a context loss brings the element to create a context or touch GL.
  EXPECT_EQ(Queued(), queued);
  EXPECT_EQ(graphics().counters().contexts_created, 0u);
  EXPECT_EQ(graphics().GlCallCount("TexSubImage2D") + graphics().GlCallCount("Clear"), 0u);
  EXPECT_FALSE(graphics().ReadVisibleImage(video).has_value());
}

TEST_F(HandOverTest, ABrokenShaderProgramIsReportedOnceAndDrawsNothing) {
  graphics().SetShaderFault(true);
  const PP_Instance video = EmbedVideoWithView(64, 48);
  const Image image = DeliverAndShow(video, I420Picture::Solid(64, 48, picture::kWhite));
  EXPECT_TRUE(AllBlack(image));
  EXPECT_EQ(graphics().GlCallCount("DrawArrays"), 0u);
  // The new context's shader also fails, but the error is not logged a second time.
  ShowView(video, 80, 60);  // fails again with the new context
  ASSERT_EQ(ConsoleErrors().size(), 1u);
  EXPECT_NE(ConsoleErrors()[0].find("vertex shader failed"), std::string::npos) << ConsoleErrors()[0];

  graphics().SetShaderFault(false);
  // With the fault gone, the next new context builds its program and frames are drawn.
  ShowView(video, 64, 48);
  EXPECT_TRUE(PixelNear(DeliverAndShow(video, I420Picture::Solid(64, 48, picture::kWhite)), 32, 24,
                        ExpectedRgb(picture::kWhite)));
}

// What the host tells an observer is what the classroom-load benchmark
// follows a frame by: each plane's upload with its bytes, then the swap
// that shows them, then its end.
TEST_F(HandOverTest, TheHostReportsAFramesUploadsAndSwapInOrder) {
  class Recorder : public host::GraphicsHost::Observer {
   public:
    void OnTextureUpload(PP_Resource context, int32_t width, int32_t height, const void* pixels) override {
      // A null pixel pointer is recorded as 0 instead of being read.
      const uint8_t first = pixels ? *static_cast<const uint8_t*>(pixels) : 0;
      events.push_back("upload " + std::to_string(context) + " " + std::to_string(width) + "x" +
                       std::to_string(height) + " " + std::to_string(first));
    }
    void OnSwapPresented(PP_Resource context) override { events.push_back("present " + std::to_string(context)); }
    void OnSwapCompleted(PP_Resource context, int32_t result) override {
      events.push_back("completed " + std::to_string(context) + " " + std::to_string(result));
    }
    std::vector<std::string> events;
  } recorder;

  const PP_Instance video = EmbedVideoWithView(64, 48);
  // The context is read before observing, so the expected strings can name it.
  const std::string context = std::to_string(host_->BoundGraphics(video));
  // The observer is set only around one frame, so the setup's black swap goes unrecorded.
  graphics().SetObserver(&recorder);
  DeliverAndShow(video, I420Picture::Solid(64, 48, picture::kRed));
  graphics().SetObserver(nullptr);
  // The Y plane uploads at full size and the two chroma planes at half size, in that order. Then
  // comes the present, then its completion with result 0. The number after each size is the first
  // byte of that plane in the solid red picture.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                 "upload " + context + " 64x48 81",
                                 "upload " + context + " 32x24 90",
                                 "upload " + context + " 32x24 240",
                                 "present " + context,
                                 "completed " + context + " 0",
                             }));
}

}  // namespace
