/*
 * Checks the frame geometry handed over by engines and derives the three plane sizes from the
 * strides. Make refuses any dimension or stride outside the limits before it multiplies anything.
 */
#include "QxFrameLayout.h"

namespace {

bool StrideFits(int32_t stride, int32_t plane_width) {
  return stride >= plane_width && stride <= QxFrameLayout::kMaxStride;
}

}  // namespace

std::optional<QxFrameLayout> QxFrameLayout::Make(int32_t width, int32_t height, int32_t stride_y, int32_t stride_u,
                                                 int32_t stride_v) {
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return std::nullopt;
  QxFrameLayout layout;
  layout.chroma_width_ = ChromaSide(width);
  layout.chroma_height_ = ChromaSide(height);
  if (!StrideFits(stride_y, width) || !StrideFits(stride_u, layout.chroma_width_) ||
      !StrideFits(stride_v, layout.chroma_width_)) {
    return std::nullopt;
  }
  // Every product fits: at most kMaxStride x kMaxDimension.
  layout.y_bytes_ = size_t(stride_y) * size_t(height);
  layout.u_bytes_ = size_t(stride_u) * size_t(layout.chroma_height_);
  layout.v_bytes_ = size_t(stride_v) * size_t(layout.chroma_height_);
  return layout;
}
