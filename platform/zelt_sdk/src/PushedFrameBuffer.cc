#include "PushedFrameBuffer.h"

#include <limits>

namespace zelt {

namespace {

// One pixel's bytes in memory: alpha, red, green, blue.
constexpr size_t kBytesPerPixel = 4;
constexpr size_t kRed = 1;
constexpr size_t kGreen = 2;
constexpr size_t kBlue = 3;

// BT.601 limited range in 8-bit fixed point (x 256), rounded; the shifts
// floor, negative sums included.
uint8_t Luma(int r, int g, int b) { return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
uint8_t ChromaU(int r, int g, int b) { return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }
uint8_t ChromaV(int r, int g, int b) { return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

}  // namespace

PushedFrameBuffer::PushedFrameBuffer(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      y_(size_t(width) * size_t(height)),
      u_(size_t(width / 2) * size_t(height / 2)),
      v_(size_t(width / 2) * size_t(height / 2)) {}

std::shared_ptr<PushedFrameBuffer> PushedFrameBuffer::FromPixelBuffer(CVPixelBufferRef buffer) {
  if (buffer == nullptr) return nullptr;
  const size_t width = CVPixelBufferGetWidth(buffer);
  const size_t height = CVPixelBufferGetHeight(buffer);
  constexpr size_t kLargest = std::numeric_limits<int32_t>::max();
  if (width < 2 || height < 2 || width > kLargest || height > kLargest) return nullptr;
  if (CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly) != kCVReturnSuccess) return nullptr;
  auto frame = std::make_shared<PushedFrameBuffer>(static_cast<int32_t>(width), static_cast<int32_t>(height));
  frame->Convert(static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer)),
                 CVPixelBufferGetBytesPerRow(buffer));
  CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
  return frame;
}

void PushedFrameBuffer::Convert(const uint8_t* argb, size_t bytes_per_row) {
  for (int32_t row = 0; row < height_; ++row) {
    const uint8_t* pixel = argb + size_t(row) * bytes_per_row;
    uint8_t* luma = y_.data() + size_t(row) * size_t(width_);
    for (int32_t column = 0; column < width_; ++column, pixel += kBytesPerPixel) {
      luma[column] = Luma(pixel[kRed], pixel[kGreen], pixel[kBlue]);
    }
  }
  const int32_t chroma_width = width_ / 2;
  for (int32_t row = 0; row < height_ / 2; ++row) {
    const uint8_t* top = argb + size_t(2 * row) * bytes_per_row;
    const uint8_t* bottom = top + bytes_per_row;
    for (int32_t column = 0; column < chroma_width; ++column) {
      const size_t left = size_t(2 * column) * kBytesPerPixel;
      const size_t right = left + kBytesPerPixel;
      auto average = [&](size_t channel) {
        return (top[left + channel] + top[right + channel] + bottom[left + channel] + bottom[right + channel] + 2) / 4;
      };
      const int r = average(kRed);
      const int g = average(kGreen);
      const int b = average(kBlue);
      const size_t at = size_t(row) * size_t(chroma_width) + size_t(column);
      u_[at] = ChromaU(r, g, b);
      v_[at] = ChromaV(r, g, b);
    }
  }
}

}  // namespace zelt
