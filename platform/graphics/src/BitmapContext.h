#ifndef GRAPHICS_BITMAP_CONTEXT_H_
#define GRAPHICS_BITMAP_CONTEXT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AppKit/Screen.h"
#include "CoreGraphics/CGBitmapContext.h"
#include "RefCount.h"

// A bitmap context over caller memory: four bytes a pixel, the first unused,
// then red, green, blue; the first row is the top. In its coordinates y goes
// up from the bottom edge (down from the top edge when drawn flipped), one
// unit a pixel. Drawn into by one thread at a time.
struct CGContext {
 public:
  CGContext(uint8_t* data, size_t width, size_t height, size_t bytes_per_row)
      : data_(data), width_(width), height_(height), bytes_per_row_(bytes_per_row) {}

  void Retain() { references_.Retain(); }
  bool Release() { return references_.Release(); }

  // Draws a picture (top row first, premultiplied red, green, blue, alpha)
  // upright into the rectangle, over what is there, sampling the nearest
  // picture pixel for each context pixel whose centre lies in the rectangle.
  void DrawPicture(const uint8_t* rgba, size_t picture_width, size_t picture_height, ns::Rect rect, bool flipped);

 private:
  // The picture row for the context row, or -1 when the row's centre lies
  // outside the rectangle; likewise for each of the context's columns.
  long PictureRow(size_t row, size_t picture_height, ns::Rect rect, bool flipped) const;
  std::vector<long> PictureColumns(size_t picture_width, ns::Rect rect) const;
  // Source over: the picture pixel plus what shows through its transparency.
  static void Blend(const uint8_t* rgba, uint8_t* pixel);

  graphics::RefCount references_;
  uint8_t* data_;
  size_t width_;
  size_t height_;
  size_t bytes_per_row_;
};

#endif
