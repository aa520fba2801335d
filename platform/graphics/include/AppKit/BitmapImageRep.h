#ifndef APPKIT_BITMAPIMAGEREP_H_
#define APPKIT_BITMAPIMAGEREP_H_

#include <memory>
#include <vector>

#include "AppKit/Screen.h"
#include "Foundation/Data.h"

namespace ns {

// A picture's pixels in memory. Immutable; callable from any thread.
class BitmapImageRep {
 public:
  // The first picture in the TIFF data, or null when the data holds none.
  static std::shared_ptr<BitmapImageRep> imageRepWithData(const Data& data);

  long pixelsWide() const { return width_; }
  long pixelsHigh() const { return height_; }

  // Draws the picture, upright and scaled to fill the rectangle (in the
  // context's coordinates), over what the calling thread's current graphics
  // context holds. False when the thread has no current context.
  bool drawInRect(Rect rect) const;

 private:
  // Pixels top row first, four bytes each: red, green, blue, alpha, the
  // colours premultiplied by alpha.
  BitmapImageRep(long width, long height, std::vector<uint8_t> premultiplied_rgba)
      : width_(width), height_(height), pixels_(std::move(premultiplied_rgba)) {}

  long width_;
  long height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace ns

#endif
