/*
 * Wraps the C size struct and keeps both dimensions non-negative. Every constructor and setter
 * passes its value through Clamp, so Size(-5, 3) holds 0 by 3.
 */
#ifndef PPAPI_CPP_SIZE_H_
#define PPAPI_CPP_SIZE_H_

#include "ppapi/c/pp_size.h"

namespace pp {

// A width and a height, never negative: negative values are stored as 0.
class Size {
 public:
  Size() : size_{0, 0} {}
  Size(int32_t w, int32_t h) : size_{Clamp(w), Clamp(h)} {}
  Size(const PP_Size& size) : size_{Clamp(size.width), Clamp(size.height)} {}  // NOLINT

  int32_t width() const { return size_.width; }
  int32_t height() const { return size_.height; }
  void set_width(int32_t w) { size_.width = Clamp(w); }
  void set_height(int32_t h) { size_.height = Clamp(h); }
  void SetSize(int32_t w, int32_t h) { set_width(w); set_height(h); }
  // True when either side is 0. Because of clamping, this also covers any negative input, such as
  // Size(-5, 3).
  bool IsEmpty() const { return size_.width == 0 || size_.height == 0; }
  const PP_Size& pp_size() const { return size_; }

  bool operator==(const Size& other) const { return width() == other.width() && height() == other.height(); }
  bool operator!=(const Size& other) const { return !(*this == other); }

 private:
  static int32_t Clamp(int32_t v) { return v < 0 ? 0 : v; }
  PP_Size size_;
};

}  // namespace pp

#endif
