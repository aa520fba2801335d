/*
 * Turns TIFF data into an immutable pixel store and draws it through whichever GraphicsContext is
 * current on the calling thread. It passes that context's flip so that the picture lands upright.
 */
#include "AppKit/BitmapImageRep.h"

#include "AppKit/GraphicsContext.h"
#include "BitmapContext.h"
#include "TiffMemoryReader.h"

namespace ns {

std::shared_ptr<BitmapImageRep> BitmapImageRep::imageRepWithData(const Data& data) {
  std::optional<graphics::DecodedPicture> picture = graphics::TiffMemoryReader::Decode(data);
  if (!picture) return nullptr;
  return std::shared_ptr<BitmapImageRep>(new BitmapImageRep(
      static_cast<long>(picture->width), static_cast<long>(picture->height), std::move(picture->rgba)));
}

bool BitmapImageRep::drawInRect(Rect rect) const {
  const std::shared_ptr<GraphicsContext> context = GraphicsContext::currentContext();
  if (!context) return false;
  // pixels_ holds width_ * height_ * 4 bytes, the layout DrawPicture reads.
  context->CGContext()->DrawPicture(pixels_.data(), static_cast<size_t>(width_), static_cast<size_t>(height_), rect,
                                    context->isFlipped());
  return true;
}

}  // namespace ns
