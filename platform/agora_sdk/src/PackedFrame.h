#ifndef AGORA_STANDIN_PACKED_FRAME_H_
#define AGORA_STANDIN_PACKED_FRAME_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "AgoraRtcKit/AgoraVideoSinkProtocol.h"
#include "agora_control.h"

namespace agora_standin {

// One picture as the engine hands it to renderers: packed I420 bytes with
// the picture's rotation. Immutable, so any thread may render it.
class PackedFrame {
 public:
  // The picture must have its size.
  static std::shared_ptr<const PackedFrame> Make(const agora::control::Picture& picture);

  const agora::control::Picture& picture() const { return picture_; }
  void RenderInto(AgoraVideoSinkProtocol& renderer) const;

 private:
  PackedFrame(const agora::control::Picture& picture, std::vector<uint8_t> bytes)
      : picture_(picture), bytes_(std::move(bytes)) {}

  const agora::control::Picture picture_;
  const std::vector<uint8_t> bytes_;
};

}  // namespace agora_standin

#endif
