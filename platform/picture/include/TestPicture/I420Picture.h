#ifndef TEST_PICTURE_I420_PICTURE_H_
#define TEST_PICTURE_I420_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {

// One colour as 8-bit limited-range Y, U and V.
struct YuvColour {
  uint8_t y;
  uint8_t u;
  uint8_t v;
};

inline constexpr YuvColour kRed{81, 90, 240};
inline constexpr YuvColour kGreen{145, 54, 34};
inline constexpr YuvColour kBlue{41, 240, 110};
inline constexpr YuvColour kWhite{235, 128, 128};
inline constexpr YuvColour kBlack{16, 128, 128};

// An I420 frame in memory: a Y plane of width x height and U and V planes
// of ((width + 1) / 2) x ((height + 1) / 2), a chroma sample for every 2 x 2
// pixels and for what an odd side leaves over, each row `stride` bytes
// apart. Bytes past a row's end hold kPaddingByte, so a reader that ignores
// the stride shows it.
// Not thread-safe; copies are independent.
class I420Picture {
 public:
  static constexpr uint8_t kPaddingByte = 0xEE;

  // A stride of 0 means rows exactly as wide as their plane. Sizes below 1
  // and strides below the plane width count as 1 and the plane width.
  I420Picture(int32_t width, int32_t height, int32_t stride_y = 0, int32_t stride_uv = 0);

  static I420Picture Solid(int32_t width, int32_t height, YuvColour colour, int32_t stride_y = 0,
                           int32_t stride_uv = 0);
  // Top-left red, top-right green, bottom-left blue, bottom-right white,
  // split at width / 2 and height / 2.
  static I420Picture Quadrants(int32_t width, int32_t height, int32_t stride_y = 0, int32_t stride_uv = 0);

  // Paints the luma rectangle [x, x + w) x [y, y + h), clipped to the frame,
  // and the chroma samples from x / 2 to (x + w + 1) / 2 and y / 2 to
  // (y + h + 1) / 2: the samples of every pixel painted.
  void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, YuvColour colour);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t chroma_width() const { return (width_ + 1) / 2; }
  int32_t chroma_height() const { return (height_ + 1) / 2; }
  int32_t stride_y() const { return stride_y_; }
  int32_t stride_u() const { return stride_uv_; }
  int32_t stride_v() const { return stride_uv_; }
  const uint8_t* data_y() const { return bytes_.data(); }
  const uint8_t* data_u() const { return bytes_.data() + u_offset_; }
  const uint8_t* data_v() const { return bytes_.data() + v_offset_; }

  // Y, U and V rows back to back with no padding: the packed layout an SDK
  // hands over as one raw buffer.
  std::vector<uint8_t> Packed() const;

 private:
  uint8_t* PlaneRow(size_t plane_offset, int32_t stride, int32_t row) {
    return bytes_.data() + plane_offset + size_t(stride) * row;
  }
  void FillPlane(size_t plane_offset, int32_t stride, int32_t plane_width, int32_t plane_height, int32_t x0,
                 int32_t y0, int32_t x1, int32_t y1, uint8_t value);

  int32_t width_;
  int32_t height_;
  int32_t stride_y_;
  int32_t stride_uv_;
  size_t u_offset_;
  size_t v_offset_;
  std::vector<uint8_t> bytes_;
};

}  // namespace picture

#endif
