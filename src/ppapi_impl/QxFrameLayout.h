#ifndef QX_FRAME_LAYOUT_H_
#define QX_FRAME_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <optional>

// Where the three planes of an I420 frame lie in one buffer that keeps the
// source's strides: Y rows, then U rows, then V rows, without gaps. Engines
// hand over frame geometry unchecked, so only sane geometry gets a layout.
// A plain value; any thread.
class QxFrameLayout {
 public:
  // Frames beyond this many pixels a side, or rows longer than
  // kMaxStride bytes, are not taken.
  static constexpr int32_t kMaxDimension = 8192;
  static constexpr int32_t kMaxStride = 2 * kMaxDimension;

  // nullopt unless 1 <= width, height <= kMaxDimension and each stride lies
  // between its plane's width and kMaxStride.
  static std::optional<QxFrameLayout> Make(int32_t width, int32_t height, int32_t stride_y, int32_t stride_u,
                                           int32_t stride_v);

  // A chroma plane's side for a luma side: a sample for every two pixels,
  // and one for the odd pixel left over, so a frame of 1 x 1 has colour too.
  static constexpr int32_t ChromaSide(int32_t luma_side) { return luma_side / 2 + luma_side % 2; }

  int32_t chroma_width() const { return chroma_width_; }
  int32_t chroma_height() const { return chroma_height_; }
  size_t y_bytes() const { return y_bytes_; }
  size_t u_bytes() const { return u_bytes_; }
  size_t v_bytes() const { return v_bytes_; }
  size_t u_offset() const { return y_bytes_; }
  size_t v_offset() const { return y_bytes_ + u_bytes_; }
  size_t total_bytes() const { return y_bytes_ + u_bytes_ + v_bytes_; }

 private:
  QxFrameLayout() = default;

  int32_t chroma_width_ = 0;
  int32_t chroma_height_ = 0;
  size_t y_bytes_ = 0;
  size_t u_bytes_ = 0;
  size_t v_bytes_ = 0;
};

#endif
