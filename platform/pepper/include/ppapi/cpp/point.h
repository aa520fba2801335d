/*
 * Wraps the C point struct with accessors, so code can pass it to and from C calls through the
 * implicit constructor and pp_point(). A default point sits at the origin.
 */
#ifndef PPAPI_CPP_POINT_H_
#define PPAPI_CPP_POINT_H_

#include "ppapi/c/pp_point.h"

namespace pp {

class Point {
 public:
  Point() : point_{0, 0} {}
  Point(int32_t x, int32_t y) : point_{x, y} {}
  Point(const PP_Point& point) : point_(point) {}  // NOLINT: implicit like the C type

  int32_t x() const { return point_.x; }
  int32_t y() const { return point_.y; }
  void set_x(int32_t x) { point_.x = x; }
  void set_y(int32_t y) { point_.y = y; }
  const PP_Point& pp_point() const { return point_; }

  bool operator==(const Point& other) const { return x() == other.x() && y() == other.y(); }

 private:
  PP_Point point_;
};

}  // namespace pp

#endif
