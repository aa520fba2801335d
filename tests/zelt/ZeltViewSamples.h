#ifndef TESTS_ZELT_ZELT_VIEW_SAMPLES_H_
#define TESTS_ZELT_ZELT_VIEW_SAMPLES_H_

#include <array>
#include <cstdint>

#include "GraphicsHost.h"

// What a 320 x 240 video element shows, judged from a few pixels.
namespace zelt_view {

using Rgb = std::array<int, 3>;

// The test picture's quadrant colours as drawn.
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 1};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};

// Within 3 of the colour in each channel.
bool Near(const std::array<uint8_t, 4>& pixel, const Rgb& rgb);
// The camera's quadrants as a local preview shows them: mirrored, red top
// right.
bool ShowsMirroredCamera(const host::GraphicsHost::Image& image);
// The placeholder picture: a light microphone in the middle of a dark card.
bool ShowsPlaceholder(const host::GraphicsHost::Image& image);

}  // namespace zelt_view

#endif
