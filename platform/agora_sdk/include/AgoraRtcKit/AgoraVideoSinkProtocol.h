#ifndef AGORARTCKIT_AGORA_VIDEO_SINK_PROTOCOL_H_
#define AGORARTCKIT_AGORA_VIDEO_SINK_PROTOCOL_H_

#include <cstdint>

#include "CoreGraphics/CGGeometry.h"

// How the SDK hands frames to a renderer.
enum class AgoraVideoBufferType : int64_t {
  kPixelBuffer = 1,
  kRawData = 2,
};

enum class AgoraVideoPixelFormat : int64_t {
  kI420 = 1,
  kBGRA = 2,
  kNV12 = 8,
};

// A renderer the SDK feeds with decoded frames. The SDK calls the life-cycle
// messages and renderRawData on threads of its own.
class AgoraVideoSinkProtocol {
 public:
  virtual ~AgoraVideoSinkProtocol() = default;

  virtual bool shouldInitialize() = 0;
  virtual void shouldStart() = 0;
  virtual void shouldStop() = 0;
  virtual void shouldDispose() = 0;
  virtual AgoraVideoBufferType bufferType() = 0;
  virtual AgoraVideoPixelFormat pixelFormat() = 0;

  // One frame as raw data in pixelFormat(), lent for the call; rotation in
  // quarter turns clockwise (0 to 3).
  virtual void renderRawData(const void* rawData, CGSize size, int64_t rotation) = 0;
};

#endif
