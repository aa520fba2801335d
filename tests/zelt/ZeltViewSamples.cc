/*
 * Judges a rendered 320 x 240 frame from a few fixed pixels: quadrant centres for the mirrored
 * camera, and corners plus one inner point for the placeholder.
 */
#include "ZeltViewSamples.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace zelt_view {

namespace {

bool IsLight(const std::array<uint8_t, 4>& p) { return p[0] > 0xA0 && p[1] > 0xA0 && p[2] > 0xA0; }
bool IsDark(const std::array<uint8_t, 4>& p) { return p[0] < 0x40 && p[1] < 0x40 && p[2] < 0x50; }

}  // namespace

bool Near(const std::array<uint8_t, 4>& pixel, const Rgb& rgb) {
  for (size_t i = 0; i < 3; ++i) {
    // The uint8_t channel is promoted to int, so a negative difference stays signed for abs; the
    // alpha channel is ignored.
    if (std::abs(pixel[i] - rgb[i]) > 3) return false;
  }
  return true;
}

bool ShowsMirroredCamera(const host::GraphicsHost::Image& image) {
  // (240, 60) is the centre of the top right quadrant, where the mirrored picture puts red.
  return Near(image.Pixel(240, 60), kRed) && Near(image.Pixel(80, 60), kGreen) && Near(image.Pixel(240, 180), kBlue) &&
         Near(image.Pixel(80, 180), kWhite);
}

bool ShowsPlaceholder(const host::GraphicsHost::Image& image) {
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {317, 2}, {2, 237}, {317, 237}}) {
    if (!IsDark(image.Pixel(x, y))) return false;
  }
  return IsLight(image.Pixel(160, 100));
}

}  // namespace zelt_view
