/*
 * Builds an immutable packed I420 frame from a control picture, either a solid colour or the
 * quadrant pattern, and hands its bytes to a renderer with the picture's size and rotation.
 */
#include "PackedFrame.h"

namespace agora_standin {

std::shared_ptr<const PackedFrame> PackedFrame::Make(const agora::control::Picture& picture) {
  const picture::I420Picture frame =
      picture.pattern == agora::control::Pattern::kSolid
          ? picture::I420Picture::Solid(picture.width, picture.height, picture.colour)
          : picture::I420Picture::Quadrants(picture.width, picture.height);
  return std::shared_ptr<const PackedFrame>(new PackedFrame(picture, frame.Packed()));
}

void PackedFrame::RenderInto(AgoraVideoSinkProtocol& renderer) const {
  // The renderer gets a pointer into the frame's own bytes, which stay valid only as long as this
  // frame does.
  renderer.renderRawData(bytes_.data(), CGSize{double(picture_.width), double(picture_.height)}, picture_.rotation);
}

}  // namespace agora_standin
