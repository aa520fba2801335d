/*
 * Combines a Point origin and a Size extent into a rectangle that converts to and from the C rect
 * struct. Width and height pass through Size, so negative values are stored as 0.
 */
#ifndef PPAPI_CPP_RECT_H_
#define PPAPI_CPP_RECT_H_

#include "ppapi/c/pp_rect.h"
#include "ppapi/cpp/point.h"
#include "ppapi/cpp/size.h"

namespace pp {

class Rect {
 public:
  Rect() = default;
  Rect(int32_t x, int32_t y, int32_t w, int32_t h) : point_(x, y), size_(w, h) {}
  Rect(const PP_Rect& rect) : point_(rect.point), size_(rect.size) {}  // NOLINT
  Rect(const Point& origin, const Size& size) : point_(origin), size_(size) {}

  int32_t x() const { return point_.x(); }
  int32_t y() const { return point_.y(); }
  int32_t width() const { return size_.width(); }
  int32_t height() const { return size_.height(); }
  const Point& point() const { return point_; }
  const Size& size() const { return size_; }
  // Emptiness depends on the size alone: Rect(5, 5, 0, 10) is empty whatever its origin.
  bool IsEmpty() const { return size_.IsEmpty(); }
  PP_Rect pp_rect() const { return PP_Rect{point_.pp_point(), size_.pp_size()}; }

  bool operator==(const Rect& other) const { return point_ == other.point_ && size_ == other.size_; }

 private:
  Point point_;
  Size size_;
};

}  // namespace pp

#endif
