/*
 * Shared helpers for the video tests: the expected RGB for a YUV colour, a pixel comparison, and a
 * fixture whose page holds an engine element on the recording adapter. A test first embeds a video
 * element and gives it a view, which waits for exactly one new context and settled swaps. It then
 * delivers a frame through the exported OnRTCVideoData and reads the visible image. The upload and
 * swap counters are cumulative, so each wait compares against a value read before the action. All
 * state lives in the host and its main loop, reached through host_.
 */
#include "VideoFixture.h"

#include <algorithm>
#include <cmath>

#include "PPApiRTCModule.h"
#include "PPApiRTCVideoExports.h"
#include "PPApiRTCVideoInstance.h"

namespace {

// Clamps before scaling: 1.02 becomes 255, -0.1 becomes 0, and 0.5 rounds lround(127.5) to 128.
int Channel(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

}  // namespace

Rgb ExpectedRgb(picture::YuvColour colour) {
  // Limited-range luma is offset and stretched to 0..1, and chroma is centred on zero before the
  // BT.601 matrix is applied.
  const double y = 1.1643828125 * (colour.y / 255.0 - 0.0625);
  const double u = colour.u / 255.0 - 0.5;
  const double v = colour.v / 255.0 - 0.5;
  return Rgb{Channel(y + 1.59602734375 * v), Channel(y - 0.39176171875 * u - 0.81296875 * v),
             Channel(y + 2.017234375 * u)};
}

::testing::AssertionResult PixelNear(const host::GraphicsHost::Image& image, int32_t x, int32_t y, Rgb expected) {
  const std::array<uint8_t, 4> p = image.Pixel(x, y);
  const bool near = std::abs(p[0] - expected.r) <= kColourTolerance &&
                    std::abs(p[1] - expected.g) <= kColourTolerance &&
                    std::abs(p[2] - expected.b) <= kColourTolerance && p[3] == 255;
  if (near) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of " << image.width << "x" << image.height
                                       << " is rgba(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", "
                                       << int(p[3]) << "), expected rgb(" << expected.r << ", " << expected.g << ", "
                                       << expected.b << ")";
}

void VideoFixture::SetUp() {
  PluginFixture::SetUp();
  UseRecordingAdapter();
  EmbedEngine();
}

void VideoFixture::TearDown() {
  // Swaps are released before the base teardown, so a test that held them does not end with the
  // host still holding them.
  host_->graphics()->HoldSwaps(false);
  PluginFixture::TearDown();
}

PPApiRTCVideoInstance* VideoFixture::Video(PP_Instance instance) const {
  pp::Module* module = pp::Module::Get();
  // The cast yields null for the engine element or any other non-video instance, and null when
  // there is no module.
  return module ? dynamic_cast<PPApiRTCVideoInstance*>(module->InstanceForPPInstance(instance)) : nullptr;
}

PP_Instance VideoFixture::EmbedVideoWithView(int32_t width, int32_t height, uint32_t uid) {
  const PP_Instance instance = EmbedVideo(uid);
  ShowView(instance, width, height);
  return instance;
}

void VideoFixture::ShowView(PP_Instance instance, int32_t width, int32_t height) {
  const uint64_t contexts = graphics().counters().contexts_created;
  host_->ChangeView(instance, width, height);
  // Each view change is expected to create exactly one new context.
  EXPECT_EQ(graphics().counters().contexts_created, contexts + 1) << "the view made no new context";
  WaitForSwaps();
}

void VideoFixture::Deliver(PP_Instance instance, const picture::I420Picture& frame, int32_t rotation) {
  // A null element from Video is passed on as is. OnRTCVideoData with null does nothing, as
  // SinkerTest checks.
  OnRTCVideoData(Video(instance), frame.width(), frame.height(), frame.data_y(), frame.data_u(), frame.data_v(),
                 frame.stride_y(), frame.stride_u(), frame.stride_v(), rotation);
}

host::GraphicsHost::Image VideoFixture::DeliverAndShow(PP_Instance instance, const picture::I420Picture& frame,
                                                       int32_t rotation) {
  const uint64_t uploads = Uploads();
  Deliver(instance, frame, rotation);
  // >= tolerates extra uploads, so the wait cannot miss the moment.
  RunUntil([&] { return Uploads() >= uploads + 3; });
  WaitForSwaps();
  return Visible(instance);
}

void VideoFixture::WaitForSwaps() {
  RunUntil([&] { return graphics().counters().swaps_completed == graphics().counters().swaps; });
}

host::GraphicsHost::Image VideoFixture::Visible(PP_Instance instance) {
  std::optional<host::GraphicsHost::Image> image = graphics().ReadVisibleImage(instance);
  EXPECT_TRUE(image.has_value()) << "the element shows no image";
  return image.value_or(host::GraphicsHost::Image{});
}

void VideoFixture::Drain() {
  // The engine element's pump stays queued, so one pending callback counts as drained.
  RunUntil([&] { return Queued() <= 1; });
}

std::vector<std::string> VideoFixture::ConsoleErrors() const {
  std::vector<std::string> errors;
  for (const host::HostEvent& event : host_->Events()) {
    if (event.kind == host::HostEvent::Kind::kConsole && event.level == "error") errors.push_back(event.text);
  }
  return errors;
}
