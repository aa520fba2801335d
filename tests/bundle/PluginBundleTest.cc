// The loaded plug-in's bundle: found by its identifier, and its placeholder
// picture read the way the plug-in reads it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "AppKit/BitmapImageRep.h"
#include "AppKit/Image.h"
#include "Foundation/Bundle.h"
#include "PixelBufferWithImage.h"

namespace {

constexpr long kPictureWidth = 640;
constexpr long kPictureHeight = 480;

// Index 0 is alpha (checked as 255 below); light and dark look at channels 1 to 3 only, and dark
// allows a slightly higher value in the last channel.
bool IsLight(Argb pixel) { return pixel[1] > 0xA0 && pixel[2] > 0xA0 && pixel[3] > 0xA0; }
bool IsDark(Argb pixel) { return pixel[1] < 0x40 && pixel[2] < 0x40 && pixel[3] < 0x50; }

// The lengths of the runs of light pixels down one column, top first.
std::vector<size_t> LightRunsDown(CVPixelBufferRef buffer, size_t x) {
  std::vector<size_t> runs;
  bool in_run = false;
  for (size_t y = 0; y < CVPixelBufferGetHeight(buffer); ++y) {
    const bool light = IsLight(PixelAt(buffer, x, y));
    // A run opens on each dark-to-light step with a zero that the next line counts up; a column
    // light, light, dark, light gives {2, 1}.
    if (light && !in_run) runs.push_back(0);
    if (light) ++runs.back();
    in_run = light;
  }
  return runs;
}

class PluginBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load, so a plug-in with unresolved symbols fails here with
    // dlerror's text rather than later; both tests look the bundle up only after this load.
    plugin_ = dlopen(QXRTC_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (plugin_ != nullptr) dlclose(plugin_);
  }

  void* plugin_ = nullptr;
};

TEST_F(PluginBundleTest, TheLoadedPluginsBundleIsFoundByItsIdentifier) {
  const std::optional<ns::Bundle> bundle = ns::Bundle::bundleWithIdentifier(QXRTC_PLUGIN_BUNDLE_IDENTIFIER);
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->bundlePath(), QXRTC_PLUGIN_BUNDLE_PATH);
  EXPECT_EQ(bundle->pathForResource("image_yinpin", "tiff"),
            std::string(QXRTC_PLUGIN_BUNDLE_PATH) + "/Contents/Resources/image_yinpin.tiff");
}

TEST_F(PluginBundleTest, PlaceholderPictureIsAnUprightMicrophoneOnADarkCard) {
  const std::optional<ns::Bundle> bundle = ns::Bundle::bundleWithIdentifier(QXRTC_PLUGIN_BUNDLE_IDENTIFIER);
  ASSERT_TRUE(bundle.has_value());
  const std::optional<std::string> path = bundle->pathForResource("image_yinpin", "tiff");
  ASSERT_TRUE(path.has_value());
  const std::shared_ptr<ns::Image> image = ns::Image::initWithContentsOfFile(*path);
  ASSERT_NE(image, nullptr);
  const auto rep = ns::BitmapImageRep::imageRepWithData(image->TIFFRepresentation());
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->pixelsWide(), kPictureWidth);
  EXPECT_EQ(rep->pixelsHigh(), kPictureHeight);

  CVPixelBufferRef buffer = PixelBufferWithImage(*rep);
  ASSERT_NE(buffer, nullptr);
  // PixelAt reads through the base address, so the buffer stays locked read-only until the checks
  // end, then is unlocked and released.
  CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
  const size_t right = kPictureWidth - 1;
  const size_t bottom = kPictureHeight - 1;
  // All four corners must be dark, so the card fills the whole picture.
  for (const auto& [x, y] : std::vector<std::pair<size_t, size_t>>{{0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) {
    EXPECT_TRUE(IsDark(PixelAt(buffer, x, y))) << "corner " << x << "," << y;
  }
  EXPECT_EQ(PixelAt(buffer, 0, 0)[0], 255) << "opaque";
  // Down the middle: the microphone's head, then the shorter stand below it.
  const std::vector<size_t> runs = LightRunsDown(buffer, kPictureWidth / 2);
  // At least two runs, so front and back are different runs; a longer first run means the larger
  // light shape sits above the smaller one.
  ASSERT_GE(runs.size(), 2u);
  EXPECT_GT(runs.front(), runs.back()) << "the head must be above the stand";
  CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
  CVPixelBufferRelease(buffer);
}

}  // namespace
