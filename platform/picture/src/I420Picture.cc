/*
 * Lays out the Y, U and V planes of an I420 test frame one after another in one buffer, each row
 * padded to its stride with the padding byte. Solid and Quadrants paint through FillRect, which
 * works out each plane's rectangle and lets FillPlane clip it and memset it row by row; Packed
 * copies out only each row's visible bytes.
 */
#include "TestPicture/I420Picture.h"

#include <algorithm>
#include <cstring>

namespace picture {

I420Picture::I420Picture(int32_t width, int32_t height, int32_t stride_y, int32_t stride_uv)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      stride_y_(std::max(stride_y, width_)),
      stride_uv_(std::max(stride_uv, chroma_width())) {
  // Example: 5 x 3 with default strides gives stride_y 5 and u_offset 15; chroma is 3 x 2, so
  // v_offset is 21 and the buffer 27 bytes.
  u_offset_ = size_t(stride_y_) * height_;
  v_offset_ = u_offset_ + size_t(stride_uv_) * chroma_height();
  bytes_.assign(v_offset_ + size_t(stride_uv_) * chroma_height(), kPaddingByte);
}

I420Picture I420Picture::Solid(int32_t width, int32_t height, YuvColour colour, int32_t stride_y,
                               int32_t stride_uv) {
  I420Picture picture(width, height, stride_y, stride_uv);
  picture.FillRect(0, 0, picture.width(), picture.height(), colour);
  return picture;
}

I420Picture I420Picture::Quadrants(int32_t width, int32_t height, int32_t stride_y, int32_t stride_uv) {
  I420Picture picture(width, height, stride_y, stride_uv);
  const int32_t w = picture.width();
  const int32_t h = picture.height();
  // The right and bottom halves take w - w / 2 and h - h / 2, so an odd side's last column or row
  // is painted too. With width 6, red paints chroma columns 0 and 1 and green then paints 1 and 2,
  // so the shared column ends up green.
  picture.FillRect(0, 0, w / 2, h / 2, kRed);
  picture.FillRect(w / 2, 0, w - w / 2, h / 2, kGreen);
  picture.FillRect(0, h / 2, w / 2, h - h / 2, kBlue);
  picture.FillRect(w / 2, h / 2, w - w / 2, h - h / 2, kWhite);
  return picture;
}

void I420Picture::FillPlane(size_t plane_offset, int32_t stride, int32_t plane_width, int32_t plane_height,
                            int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value) {
  x0 = std::clamp(x0, 0, plane_width);
  // Clamping each end to at least its start keeps the memset length non-negative, so a rectangle
  // that lies off the frame paints nothing.
  x1 = std::clamp(x1, x0, plane_width);
  y0 = std::clamp(y0, 0, plane_height);
  y1 = std::clamp(y1, y0, plane_height);
  for (int32_t row = y0; row < y1; ++row) std::memset(PlaneRow(plane_offset, stride, row) + x0, value, x1 - x0);
}

void I420Picture::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, YuvColour colour) {
  FillPlane(0, stride_y_, width_, height_, x, y, x + w, y + h, colour.y);
  // Rounding the end up reaches the chroma sample of an odd last pixel: x 3 and w 2 paint chroma
  // samples 1 and 2.
  const int32_t x1 = (x + w + 1) / 2;
  const int32_t y1 = (y + h + 1) / 2;
  FillPlane(u_offset_, stride_uv_, chroma_width(), chroma_height(), x / 2, y / 2, x1, y1, colour.u);
  FillPlane(v_offset_, stride_uv_, chroma_width(), chroma_height(), x / 2, y / 2, x1, y1, colour.v);
}

std::vector<uint8_t> I420Picture::Packed() const {
  std::vector<uint8_t> packed;
  packed.reserve(size_t(width_) * height_ + 2 * size_t(chroma_width()) * chroma_height());
  auto append = [&packed](const uint8_t* plane, int32_t stride, int32_t plane_width, int32_t plane_height) {
    for (int32_t row = 0; row < plane_height; ++row) {
      const uint8_t* start = plane + size_t(stride) * row;
      packed.insert(packed.end(), start, start + plane_width);
    }
  };
  append(data_y(), stride_y_, width_, height_);
  append(data_u(), stride_uv_, chroma_width(), chroma_height());
  append(data_v(), stride_uv_, chroma_width(), chroma_height());
  return packed;
}

}  // namespace picture
