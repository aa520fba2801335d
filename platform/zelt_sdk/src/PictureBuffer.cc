/*
 * Builds a shared frame from a picture description: a solid colour for kSolid, and for any other
 * pattern quadrants, with the colour ignored.
 */
#include "PictureBuffer.h"

namespace zelt {

std::shared_ptr<PictureBuffer> PictureBuffer::Make(const control::Picture& picture) {
  if (picture.pattern == control::Pattern::kSolid) {
    return std::make_shared<PictureBuffer>(picture::I420Picture::Solid(picture.width, picture.height, picture.colour));
  }
  return std::make_shared<PictureBuffer>(picture::I420Picture::Quadrants(picture.width, picture.height));
}

}  // namespace zelt
