// What a person sees in a video element: orientation, mirroring, fill, fit
// and stretch, colours, strides and odd sizes, on real OpenGL ES.

#include <gtest/gtest.h>

#include <cmath>

#include "AppKit/Screen.h"
#include "PPApiRTCVideoInstance.h"
#include "VideoFixture.h"
#include "foundation_control.h"

namespace {

using picture::I420Picture;
using picture::YuvColour;
using Image = host::GraphicsHost::Image;

using RendererPixelTest = VideoFixture;

// The colours at the centres of the view's four quadrants.
struct Quadrants {
  YuvColour top_left, top_right, bottom_left, bottom_right;
};

::testing::AssertionResult ShowsQuadrants(const Image& image, const Quadrants& expected) {
  const int32_t left = image.width / 4;
  const int32_t right = image.width * 3 / 4;
  const int32_t top = image.height / 4;
  const int32_t bottom = image.height * 3 / 4;
  for (auto [x, y, colour, name] : {std::tuple{left, top, expected.top_left, "top left"},
                                    std::tuple{right, top, expected.top_right, "top right"},
                                    std::tuple{left, bottom, expected.bottom_left, "bottom left"},
                                    std::tuple{right, bottom, expected.bottom_right, "bottom right"}}) {
    ::testing::AssertionResult near = PixelNear(image, x, y, ExpectedRgb(colour));
    if (!near) return near << " (" << name << ")";
  }
  return ::testing::AssertionSuccess();
}

constexpr Quadrants kUpright{picture::kRed, picture::kGreen, picture::kBlue, picture::kWhite};

TEST_F(RendererPixelTest, QuadrantsForEveryRotation) {
  struct Case {
    int32_t rotation;
    Quadrants seen;
  };
  const Case cases[] = {
      {0, kUpright},
      // A quarter turn clockwise: the picture's top edge along the right.
      {90, {picture::kBlue, picture::kRed, picture::kWhite, picture::kGreen}},
      {180, {picture::kWhite, picture::kBlue, picture::kGreen, picture::kRed}},
      // A quarter turn counter-clockwise: the top edge along the left.
      {270, {picture::kGreen, picture::kWhite, picture::kRed, picture::kBlue}},
      {45, kUpright},
      {-90, kUpright},
      {1, kUpright},
  };
  const PP_Instance video = EmbedVideoWithView(320, 240);
  const I420Picture frame = I420Picture::Quadrants(320, 240);
  EXPECT_EQ(graphics().ShowsReflected(video), std::nullopt) << "no picture yet";
  for (const Case& c : cases) {
    EXPECT_TRUE(ShowsQuadrants(DeliverAndShow(video, frame, c.rotation), c.seen)) << "rotation " << c.rotation;
    EXPECT_EQ(graphics().ShowsReflected(video), false) << "the host reads a turn as no reflection";
  }
}

TEST_F(RendererPixelTest, MirroredLeftToRight) {
  const PP_Instance video = EmbedVideoWithView(320, 240);
  // Set before the first frame: stored, and the first frame's quad uses it.
  Video(video)->setIsMirror(true);
  for (const int32_t rotation : {0, 90}) {
    const Image image = DeliverAndShow(video, I420Picture::Quadrants(320, 240), rotation);
    if (rotation == 0) {
      EXPECT_TRUE(ShowsQuadrants(image, {picture::kGreen, picture::kRed, picture::kWhite, picture::kBlue}));
    }
    EXPECT_EQ(graphics().ShowsReflected(video), true) << "as the host reads the drawing, turned " << rotation;
  }
  Video(video)->setIsMirror(false);
  EXPECT_TRUE(ShowsQuadrants(DeliverAndShow(video, I420Picture::Quadrants(320, 240)), kUpright));
  EXPECT_EQ(graphics().ShowsReflected(video), false);
}

// A 640 x 360 frame, red, with green columns 0-79 and 560-639 and a blue
// band in columns 80-95: fill in a 400 x 300 view cuts exactly the green
// columns off, so the blue band starts at the view's left edge.
I420Picture BandedFrame() {
  I420Picture frame = I420Picture::Solid(640, 360, picture::kRed);
  frame.FillRect(0, 0, 80, 360, picture::kGreen);
  frame.FillRect(560, 0, 80, 360, picture::kGreen);
  frame.FillRect(80, 0, 16, 360, picture::kBlue);
  return frame;
}

TEST_F(RendererPixelTest, FillCropsTheOverflowingSides) {
  const PP_Instance video = EmbedVideoWithView(400, 300);
  const Image image = DeliverAndShow(video, BandedFrame());
  ASSERT_EQ(image.width, 400);
  // Picture column 80 + 1.2 x: the band covers view columns 0 to 13.
  for (int32_t y : {5, 150, 294}) {
    EXPECT_TRUE(PixelNear(image, 3, y, ExpectedRgb(picture::kBlue)));
    EXPECT_TRUE(PixelNear(image, 9, y, ExpectedRgb(picture::kBlue)));
    EXPECT_TRUE(PixelNear(image, 20, y, ExpectedRgb(picture::kRed)));
    EXPECT_TRUE(PixelNear(image, 396, y, ExpectedRgb(picture::kRed)));
  }
}

TEST_F(RendererPixelTest, FitLetterboxesWithBlackBars) {
  const PP_Instance video = EmbedVideoWithView(400, 300);
  Video(video)->SetScalingModeForTesting(PPApiRTCVideoInstance::kScalingFit);
  const Image image = DeliverAndShow(video, I420Picture::Quadrants(640, 360));
  // The quad's top edge, in view rows: (1 - Y) / 2 x 300 = 37.5.
  const float bar = (1 - Video(video)->vertices()[7]) / 2 * 300;
  ASSERT_FLOAT_EQ(bar, 37.5f);
  for (int32_t x : {0, 100, 300, 399}) {
    EXPECT_TRUE(PixelNear(image, x, 0, kBlackRgb));
    EXPECT_TRUE(PixelNear(image, x, 36, kBlackRgb));  // row centre 36.5, above the quad
    EXPECT_TRUE(PixelNear(image, x, 263, kBlackRgb));
    EXPECT_TRUE(PixelNear(image, x, 299, kBlackRgb));
  }
  EXPECT_TRUE(PixelNear(image, 100, 40, ExpectedRgb(picture::kRed)));
  EXPECT_TRUE(PixelNear(image, 300, 40, ExpectedRgb(picture::kGreen)));
  EXPECT_TRUE(PixelNear(image, 100, 259, ExpectedRgb(picture::kBlue)));
  EXPECT_TRUE(PixelNear(image, 300, 259, ExpectedRgb(picture::kWhite)));
  // The whole width shows: the green columns at both edges.
  const Image banded = DeliverAndShow(video, BandedFrame());
  EXPECT_TRUE(PixelNear(banded, 2, 150, ExpectedRgb(picture::kGreen)));
  EXPECT_TRUE(PixelNear(banded, 397, 150, ExpectedRgb(picture::kGreen)));
}

TEST_F(RendererPixelTest, StretchShowsTheWholeFrameInTheWholeView) {
  const PP_Instance video = EmbedVideoWithView(400, 300);
  Video(video)->SetScalingModeForTesting(PPApiRTCVideoInstance::kScalingStretch);
  const Image image = DeliverAndShow(video, BandedFrame());
  // Picture column 1.6 x: green up to view column 49, blue 50 to 59.
  EXPECT_TRUE(PixelNear(image, 40, 0, ExpectedRgb(picture::kGreen)));
  EXPECT_TRUE(PixelNear(image, 55, 299, ExpectedRgb(picture::kBlue)));
  EXPECT_TRUE(PixelNear(image, 200, 150, ExpectedRgb(picture::kRed)));
  EXPECT_TRUE(PixelNear(image, 360, 299, ExpectedRgb(picture::kGreen)));
}

TEST_F(RendererPixelTest, ColoursFollowBT601) {
  const PP_Instance video = EmbedVideoWithView(64, 48);
  for (YuvColour colour : {picture::kWhite, picture::kBlack, picture::kRed, picture::kGreen, picture::kBlue}) {
    const Image image = DeliverAndShow(video, I420Picture::Solid(64, 48, colour));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{32, 24}, std::pair{63, 47}}) {
      EXPECT_TRUE(PixelNear(image, x, y, ExpectedRgb(colour)))
          << "Y " << int(colour.y) << " U " << int(colour.u) << " V " << int(colour.v);
    }
  }
}

TEST_F(RendererPixelTest, StridesWiderThanTheWidthAndOddSizes) {
  struct Case {
    int32_t width, height, stride_y, stride_uv;
  };
  // Padding bytes hold a value no quadrant has, so a reader that ignores the
  // stride shows wrong colours or a sheared picture.
  const Case cases[] = {
      {320, 240, 384, 192}, {320, 240, 321, 161}, {641, 361, 641, 321}, {641, 361, 704, 333}, {33, 17, 48, 24},
  };
  const PP_Instance video = EmbedVideoWithView(320, 240);
  for (const Case& c : cases) {
    const I420Picture frame = I420Picture::Quadrants(c.width, c.height, c.stride_y, c.stride_uv);
    ASSERT_EQ(frame.stride_y(), c.stride_y);
    ASSERT_EQ(frame.stride_u(), c.stride_uv);
    EXPECT_TRUE(ShowsQuadrants(DeliverAndShow(video, frame), kUpright))
        << c.width << "x" << c.height << " strides " << c.stride_y << "/" << c.stride_uv;
  }
}

TEST_F(RendererPixelTest, ScaleTwoDrawsAtDeviceSize) {
  ns::control::SetMainScreen(ns::Screen(2.0, ns::Rect{0, 0, 1440, 900}));
  const PP_Instance video = EmbedVideo(7);
  ns::control::SetMainScreen(ns::Screen(1.0, ns::Rect{0, 0, 1440, 900}));
  ASSERT_EQ(Video(video)->GetScale(), 2);
  ShowView(video, 160, 120);
  EXPECT_EQ(Video(video)->device_size(), pp::Size(320, 240));
  const Image image = DeliverAndShow(video, I420Picture::Quadrants(320, 240));
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 240);
  EXPECT_TRUE(ShowsQuadrants(image, kUpright));
}

}  // namespace
