#ifndef ZELT_SDK_PUSHED_FRAME_BUFFER_H_
#define ZELT_SDK_PUSHED_FRAME_BUFFER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "CoreVideo/CVPixelBuffer.h"
#include "ZeltMac/ZeltI420Buffer.h"

namespace zelt {

// A pushed frame as the engine sends and previews it: the caller's 32-bit
// ARGB pixel buffer converted to I420 (BT.601, limited range, each chroma
// sample the average of its 2 x 2 pixels, or of those of them an odd edge
// has). Immutable once made, so renderers on any thread may share it.
class PushedFrameBuffer : public ZeltI420Buffer {
 public:
  // Null for no buffer, or an empty one.
  static std::shared_ptr<PushedFrameBuffer> FromPixelBuffer(CVPixelBufferRef buffer);

  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }
  const uint8_t* dataY() const override { return y_.data(); }
  const uint8_t* dataU() const override { return u_.data(); }
  const uint8_t* dataV() const override { return v_.data(); }
  int32_t strideY() const override { return width_; }
  int32_t strideU() const override { return chroma_width(); }
  int32_t strideV() const override { return chroma_width(); }

  PushedFrameBuffer(int32_t width, int32_t height);

 private:
  void Convert(const uint8_t* argb, size_t bytes_per_row);
  int32_t chroma_width() const { return (width_ + 1) / 2; }
  int32_t chroma_height() const { return (height_ + 1) / 2; }

  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> y_;
  std::vector<uint8_t> u_;
  std::vector<uint8_t> v_;
};

}  // namespace zelt

#endif
