#ifndef TESTS_VIDEO_VIDEO_FIXTURE_H_
#define TESTS_VIDEO_VIDEO_FIXTURE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "GraphicsHost.h"
#include "PluginFixture.h"
#include "TestPicture/I420Picture.h"

class PPApiRTCVideoInstance;

// What a person expects to see for a YUV colour, by the BT.601 limited-range
// formula, 0..255 a channel.
struct Rgb {
  int r;
  int g;
  int b;
};
Rgb ExpectedRgb(picture::YuvColour colour);
inline constexpr Rgb kBlackRgb{0, 0, 0};
inline constexpr int kColourTolerance = 3;

// Whether the pixel is within kColourTolerance of the colour, and if not
// what was there.
::testing::AssertionResult PixelNear(const host::GraphicsHost::Image& image, int32_t x, int32_t y, Rgb expected);

// A page with an engine element (recording adapter) and real 3D graphics;
// video elements get frames through the exported OnRTCVideoData, as a
// sinker would give them.
class VideoFixture : public PluginFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  host::GraphicsHost& graphics() { return *host_->graphics(); }
  PPApiRTCVideoInstance* Video(PP_Instance instance) const;
  // Embeds a video element and gives it a view of this CSS size.
  PP_Instance EmbedVideoWithView(int32_t width, int32_t height, uint32_t uid = 7);
  // Changes the view and waits until the new context has shown black.
  void ShowView(PP_Instance instance, int32_t width, int32_t height);

  void Deliver(PP_Instance instance, const picture::I420Picture& frame, int32_t rotation = 0);
  // Delivers the frame and waits until it is the visible image.
  host::GraphicsHost::Image DeliverAndShow(PP_Instance instance, const picture::I420Picture& frame,
                                           int32_t rotation = 0);
  // Waits until every swap made has completed.
  void WaitForSwaps();
  host::GraphicsHost::Image Visible(PP_Instance instance);

  uint64_t Uploads() const { return host_->graphics()->GlCallCount("TexSubImage2D"); }
  // Callbacks queued on the main loop (the engine element's pump is one).
  size_t Queued() const { return host_->main_loop().PendingCount(); }
  // Runs the loop until only the pump is left.
  void Drain();
  std::vector<std::string> ConsoleErrors() const;
};

#endif
