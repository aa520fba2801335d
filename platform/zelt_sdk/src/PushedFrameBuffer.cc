/*
 * Turns a four-byte ARGB pixel buffer into I420 planes that the frame owns. FromPixelBuffer checks
 * the size, locks the buffer read-only, converts it and unlocks it. Convert writes one luma byte
 * per pixel, then one U and one V byte per block of up to 2 x 2 pixels, from the rounded averages
 * of red, green and blue. Alpha is never read.
 */
#include "PushedFrameBuffer.h"

#include <algorithm>
#include <limits>

namespace zelt {

namespace {

// One pixel's bytes in memory: alpha, red, green, blue.
constexpr size_t kBytesPerPixel = 4;
// Byte offsets within a pixel; offset 0, alpha, is skipped.
constexpr size_t kRed = 1;
constexpr size_t kGreen = 2;
constexpr size_t kBlue = 3;

// BT.601 limited range in 8-bit fixed point (x 256), rounded; the shifts
// floor, negative sums included.
uint8_t Luma(int r, int g, int b) { return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
// White (255, 255, 255) gives luma (56100 + 128) >> 8 = 219, plus 16 = 235; black gives 16. For
// any grey the chroma coefficients sum to 0, so U and V are both 128.
uint8_t ChromaU(int r, int g, int b) { return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }
// Pure red gives a U sum of -9690 + 128 = -9562, which shifts to -38, so U = 90.
uint8_t ChromaV(int r, int g, int b) { return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

}  // namespace

// The planes are sized here, tightly packed and zero-filled; chroma uses chroma_width() by
// chroma_height().
PushedFrameBuffer::PushedFrameBuffer(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      y_(size_t(width) * size_t(height)),
      u_(size_t(chroma_width()) * size_t(chroma_height())),
      v_(size_t(chroma_width()) * size_t(chroma_height())) {}

// A null buffer, an empty size, a side above INT32_MAX or a failed lock gives null, and no frame
// is made.
std::shared_ptr<PushedFrameBuffer> PushedFrameBuffer::FromPixelBuffer(CVPixelBufferRef buffer) {
  if (buffer == nullptr) return nullptr;
  const size_t width = CVPixelBufferGetWidth(buffer);
  const size_t height = CVPixelBufferGetHeight(buffer);
  constexpr size_t kLargest = std::numeric_limits<int32_t>::max();
  if (width < 1 || height < 1 || width > kLargest || height > kLargest) return nullptr;
  // The read-only lock keeps the base address valid for Convert, and it is always released before
  // returning.
  if (CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly) != kCVReturnSuccess) return nullptr;
  auto frame = std::make_shared<PushedFrameBuffer>(static_cast<int32_t>(width), static_cast<int32_t>(height));
  frame->Convert(static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer)),
                 CVPixelBufferGetBytesPerRow(buffer));
  CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
  return frame;
}

void PushedFrameBuffer::Convert(const uint8_t* argb, size_t bytes_per_row) {
  for (int32_t row = 0; row < height_; ++row) {
    // Source rows step by bytes_per_row, so any padding at the end of a row is skipped; the Y
    // plane's stride is exactly width_.
    const uint8_t* pixel = argb + size_t(row) * bytes_per_row;
    uint8_t* luma = y_.data() + size_t(row) * size_t(width_);
    for (int32_t column = 0; column < width_; ++column, pixel += kBytesPerPixel) {
      luma[column] = Luma(pixel[kRed], pixel[kGreen], pixel[kBlue]);
    }
  }
  for (int32_t row = 0; row < chroma_height(); ++row) {
    // The last row and column of an odd size stand alone.
    const int32_t rows = std::min(2, height_ - 2 * row);
    for (int32_t column = 0; column < chroma_width(); ++column) {
      const int32_t columns = std::min(2, width_ - 2 * column);
      auto average = [&](size_t channel) {
        int sum = 0;
        for (int32_t y = 0; y < rows; ++y) {
          const uint8_t* pixel = argb + size_t(2 * row + y) * bytes_per_row + size_t(2 * column) * kBytesPerPixel;
          for (int32_t x = 0; x < columns; ++x) sum += pixel[size_t(x) * kBytesPerPixel + channel];
        }
        const int count = rows * columns;
        // Rounds to the nearest value, halves going up: a sum of 3 over 2 pixels gives (3 + 1) / 2
        // = 2.
        return (sum + count / 2) / count;
      };
      const int r = average(kRed);
      const int g = average(kGreen);
      const int b = average(kBlue);
      // The chroma planes are packed with a stride of chroma_width().
      const size_t at = size_t(row) * size_t(chroma_width()) + size_t(column);
      u_[at] = ChromaU(r, g, b);
      v_[at] = ChromaV(r, g, b);
    }
  }
}

}  // namespace zelt
