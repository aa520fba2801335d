// The quad, the aspect fit and the texture coordinates, as numbers.

#include <gtest/gtest.h>

#include "PPApiRTCVideoInstance.h"

namespace {

using Quad = PPApiRTCVideoInstance::QxQuad;
// The expected corners are derived through float divisions like 300/225, so they are compared
// within this tolerance rather than exactly.
constexpr float kTolerance = 1e-4f;

void ExpectQuad(const std::optional<Quad>& quad, const Quad& expected, const std::string& what) {
  ASSERT_TRUE(quad.has_value()) << what;
  // Compares corner by corner, so the failure message names the index of the first coordinate off.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR((*quad)[i], expected[i], kTolerance) << what << " [" << i << "]";
  }
}

// Corners bottom-left, bottom-right, top-left, top-right of a quad of half
// extents x and y.
Quad Corners(float x, float y) { return {-x, -y, x, -y, -x, y, x, y}; }

TEST(VideoGeometryTest, QuadForEveryModeRotationAndMirror) {
  struct Case {
    const char* what;
    int32_t frame_width, frame_height;
    int32_t rotation;
    int32_t view_width, view_height;
    int32_t mode;
    bool mirror;
    Quad expected;
  };
  // Fill for 640x360 in 400x300 scales by height: 300/360 * 640 = 533.3 wide, and 533.3/400 =
  // 300/225 as the x half extent. Fit scales by width to 400x225, so y = 225/300 = 0.75.
  const float third = 300.0f / 225.0f;
  const Case cases[] = {
      {"fill crops the sides", 640, 360, 0, 400, 300, PPApiRTCVideoInstance::kScalingFill, false, Corners(third, 1)},
      {"fit letterboxes", 640, 360, 0, 400, 300, PPApiRTCVideoInstance::kScalingFit, false, Corners(1, 0.75f)},
      {"stretch fills", 640, 360, 0, 400, 300, PPApiRTCVideoInstance::kScalingStretch, false, Corners(1, 1)},
      {"an unknown mode stretches", 640, 360, 0, 400, 300, 7, false, Corners(1, 1)},
      {"a quarter turn uses the turned aspect", 640, 360, 90, 400, 300, PPApiRTCVideoInstance::kScalingFill, false,
       Corners(1, 400.0f / 168.75f)},
      {"270 turns too", 640, 360, 270, 400, 300, PPApiRTCVideoInstance::kScalingFit, false,
       Corners(168.75f / 400.0f, 1)},
      {"mirrored, same aspect", 640, 480, 0, 640, 480, PPApiRTCVideoInstance::kScalingFill, true,
       Quad{1, -1, -1, -1, 1, 1, -1, 1}},
      {"fit pillarboxes a tall frame", 360, 640, 0, 400, 300, PPApiRTCVideoInstance::kScalingFit, false,
       Corners(168.75f / 400.0f, 1)},
  };
  for (const Case& c : cases) {
    ExpectQuad(PPApiRTCVideoInstance::QuadForFrame(c.frame_width, c.frame_height,
                                                   PPApiRTCVideoInstance::RotationFromDegrees(c.rotation),
                                                   pp::Size(c.view_width, c.view_height), c.mode, c.mirror),
               c.expected, c.what);
  }
}

TEST(VideoGeometryTest, NoQuadWithoutAFrameOrAView) {
  // A zero frame side or an empty view gives no quad, whatever the rotation.
  EXPECT_FALSE(PPApiRTCVideoInstance::QuadForFrame(0, 360, kQxVideoRotation_0, pp::Size(400, 300), 2, false));
  EXPECT_FALSE(PPApiRTCVideoInstance::QuadForFrame(640, 0, kQxVideoRotation_90, pp::Size(400, 300), 2, false));
  EXPECT_FALSE(PPApiRTCVideoInstance::QuadForFrame(640, 360, kQxVideoRotation_0, pp::Size(0, 0), 2, false));
}

TEST(VideoGeometryTest, AspectFitInsideARectangle) {
  struct Case {
    QxSize size;
    QxRect rect;
    QxRect expected;
  };
  // 320x240 in 640x360 is height-limited: 480x360, centred at x = (640 - 480) / 2 = 80. 640x360 in
  // 400x300 is width-limited: 400x225 at y = (300 - 225) / 2 = 37.5. Each result is offset by the
  // rectangle's own origin.
  const Case cases[] = {
      {{320, 240}, {0, 0, 640, 360}, {80, 0, 480, 360}},
      {{640, 360}, {0, 0, 400, 300}, {0, 37.5f, 400, 225}},
      {{400, 300}, {10, 20, 400, 300}, {10, 20, 400, 300}},  // a tie keeps the full height
      {{0.5f, 240}, {0, 0, 640, 360}, {0, 0, 640, 360}},     // a side below 1: the rectangle back
      {{320, 240}, {5, 5, 0.5f, 360}, {5, 5, 0.5f, 360}},
  };
  for (const Case& c : cases) {
    const QxRect got = PPApiRTCVideoInstance::MakeRectWithAspectRatioInsideRect(c.size, c.rect);
    EXPECT_NEAR(got.x, c.expected.x, kTolerance);
    EXPECT_NEAR(got.y, c.expected.y, kTolerance);
    EXPECT_NEAR(got.width, c.expected.width, kTolerance);
    EXPECT_NEAR(got.height, c.expected.height, kTolerance);
  }
}

TEST(VideoGeometryTest, RotationsAndTheirTextureCoordinates) {
  struct Case {
    int32_t degrees;
    QxVideoRotation rotation;
    PPApiRTCVideoInstance::QxTextureCoordinates coordinates;
  };
  const PPApiRTCVideoInstance::QxTextureCoordinates upright = {0, 1, 1, 1, 0, 0, 1, 0};
  // Only 0, 90, 180 and 270 map to turns. Any other value, including -90 and 360, falls back to
  // upright rather than being reduced modulo 360.
  const Case cases[] = {
      {0, kQxVideoRotation_0, upright},
      {90, kQxVideoRotation_90, {1, 1, 1, 0, 0, 1, 0, 0}},
      {180, kQxVideoRotation_180, {1, 0, 0, 0, 1, 1, 0, 1}},
      {270, kQxVideoRotation_270, {0, 0, 0, 1, 1, 0, 1, 1}},
      {1, kQxVideoRotation_0, upright},
      {2, kQxVideoRotation_0, upright},
      {3, kQxVideoRotation_0, upright},
      {45, kQxVideoRotation_0, upright},
      {-90, kQxVideoRotation_0, upright},
      {360, kQxVideoRotation_0, upright},
  };
  for (const Case& c : cases) {
    const QxVideoRotation rotation = PPApiRTCVideoInstance::RotationFromDegrees(c.degrees);
    EXPECT_EQ(rotation, c.rotation) << c.degrees;
    // Each turn shifts the same four coordinate pairs, so the tests pin each set against the
    // upright one.
    EXPECT_EQ(PPApiRTCVideoInstance::TextureCoordinatesForRotation(rotation), c.coordinates) << c.degrees;
  }
}

}  // namespace
