/*
 * Implements the in-memory bitmap context. Creation checks the format and the row length, and
 * DrawPicture scales a premultiplied RGBA picture into a rectangle by nearest-pixel sampling.
 * Columns are mapped once per draw through PictureColumns and rows one at a time through
 * PictureRow, both through Sample. Each pixel that is hit is composited source-over by Blend.
 */
#include "BitmapContext.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr size_t kBitsPerComponent = 8;
constexpr size_t kBytesPerPixel = 4;
constexpr uint8_t kOpaque = 255;

bool IsFinite(ns::Rect rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Where in [0, 1) along the rectangle's extent a pixel centre lies; -1 outside.
long Sample(double centre, double origin, double extent, size_t samples) {
  // Example: centre 5.5, origin 2, extent 10 and 4 samples give position 0.35 and index 1, while
  // centre 1.5 gives a negative position and -1.
  const double position = (centre - origin) / extent;
  if (!(position >= 0.0 && position < 1.0)) return -1;
  const long index = static_cast<long>(position * static_cast<double>(samples));
  // Rounding of position * samples can reach samples for positions just under 1, so the index is
  // clamped to the last sample.
  return index < static_cast<long>(samples) ? index : static_cast<long>(samples) - 1;
}

}  // namespace

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo) {
  if (data == nullptr || space == nullptr || width == 0 || height == 0) return nullptr;
  if (bitsPerComponent != kBitsPerComponent || bitmapInfo != kCGImageAlphaNoneSkipFirst) return nullptr;
  // The first test keeps width * 4 from overflowing in the second; for example, width 100 needs
  // bytesPerRow of at least 400.
  if (width > std::numeric_limits<size_t>::max() / kBytesPerPixel || bytesPerRow < width * kBytesPerPixel) {
    return nullptr;
  }
  return new CGContext(static_cast<uint8_t*>(data), width, height, bytesPerRow);
}

void CGContextRelease(CGContextRef context) {
  if (context != nullptr && context->Release()) delete context;
}

void CGContext::DrawPicture(const uint8_t* rgba, size_t picture_width, size_t picture_height, ns::Rect rect,
                            bool flipped) {
  // A non-finite or empty rectangle draws nothing, so Sample never divides by zero or sees NaN
  // positions.
  if (picture_width == 0 || picture_height == 0 || !IsFinite(rect) || rect.width <= 0 || rect.height <= 0) return;
  // Every row samples the same columns.
  const std::vector<long> picture_columns = PictureColumns(picture_width, rect);
  for (size_t row = 0; row < height_; ++row) {
    const long picture_row = PictureRow(row, picture_height, rect, flipped);
    if (picture_row < 0) continue;
    const uint8_t* source_row = rgba + static_cast<size_t>(picture_row) * picture_width * kBytesPerPixel;
    uint8_t* target_row = data_ + row * bytes_per_row_;
    for (size_t column = 0; column < width_; ++column) {
      const long picture_column = picture_columns[column];
      if (picture_column < 0) continue;
      Blend(source_row + static_cast<size_t>(picture_column) * kBytesPerPixel, target_row + column * kBytesPerPixel);
    }
  }
}

long CGContext::PictureRow(size_t row, size_t picture_height, ns::Rect rect, bool flipped) const {
  // Measured from the rectangle's top edge, where the picture's first row goes.
  const double centre = static_cast<double>(row) + 0.5;
  if (flipped) return Sample(centre, rect.y, rect.height, picture_height);
  // Unflipped, rect.y is measured up from the bottom, so the rectangle's top lies height_ - (y +
  // height) rows down; height_ 100, y 10 and height 20 put it at row 70.
  const double top = static_cast<double>(height_) - (rect.y + rect.height);
  return Sample(centre, top, rect.height, picture_height);
}

std::vector<long> CGContext::PictureColumns(size_t picture_width, ns::Rect rect) const {
  std::vector<long> columns(width_);
  for (size_t column = 0; column < width_; ++column) {
    columns[column] = Sample(static_cast<double>(column) + 0.5, rect.x, rect.width, picture_width);
  }
  return columns;
}

void CGContext::Blend(const uint8_t* rgba, uint8_t* pixel) {
  const unsigned see_through = kOpaque - rgba[3];
  pixel[0] = kOpaque;  // the unused byte reads as opaque to whoever takes it for alpha
  for (int channel = 0; channel < 3; ++channel) {
    const unsigned below = pixel[1 + channel];
    // Computes source + below * (255 - alpha) / 255, rounded and clamped at 255; for example,
    // source 100 with alpha 128 over 200 gives 100 + 100 = 200.
    const unsigned blended = rgba[channel] + (below * see_through + kOpaque / 2) / kOpaque;
    pixel[1 + channel] = static_cast<uint8_t>(blended < kOpaque ? blended : kOpaque);
  }
}
