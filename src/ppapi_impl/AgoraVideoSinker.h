#ifndef AGORA_VIDEO_SINKER_H_
#define AGORA_VIDEO_SINKER_H_

#include <cstdint>

#include "AgoraRtcKit/AgoraVideoSinkProtocol.h"
#include "PPApiRTCVideoSinker.h"

// The Agora SDK's renderer for one stream: hands every packed I420 frame to
// the bound video element. The SDK calls it on its own threads; binding
// runs on the Pepper main thread.
class AgoraVideoSinker : public PPApiRTCVideoSinker, public AgoraVideoSinkProtocol {
 public:
  AgoraVideoSinker(uint64_t uid, const char* stream) : PPApiRTCVideoSinker(uid, stream) {}

  bool shouldInitialize() override { return true; }
  void shouldStart() override;
  void shouldStop() override;
  void shouldDispose() override;
  AgoraVideoBufferType bufferType() override { return AgoraVideoBufferType::kRawData; }
  AgoraVideoPixelFormat pixelFormat() override { return AgoraVideoPixelFormat::kI420; }
  void renderRawData(const void* rawData, CGSize size, int64_t rotation) override;

  // The SDK's quarter turns (0 to 3) in the element's degrees; anything
  // else is drawn unrotated.
  static int32_t RotationDegrees(int64_t quarter_turns);
};

#endif
