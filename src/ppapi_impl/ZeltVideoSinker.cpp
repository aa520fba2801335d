#include "ZeltVideoSinker.h"

#include <limits>

#include "PPApiRTCVideoExports.h"

namespace {

// The SDK's degrees; a value no int32_t holds is drawn unrotated rather
// than wrapped into some other angle.
int32_t NarrowRotation(int64_t rotation) {
  if (rotation < std::numeric_limits<int32_t>::min() || rotation > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(rotation);
}

}  // namespace

void ZeltVideoSinker::renderI420RawData(std::shared_ptr<ZeltI420Buffer> buffer, int64_t rotation) {
  // `buffer` holds the frame for the whole call.
  if (!buffer) return;
  DeliverToBoundInstance([&](PPApiRTCVideoInstance* element) {
    OnRTCVideoData(element, buffer->width(), buffer->height(), buffer->dataY(), buffer->dataU(), buffer->dataV(),
                   buffer->strideY(), buffer->strideU(), buffer->strideV(), NarrowRotation(rotation));
  });
}

void ZeltVideoSinker::setIsMirror(bool mirror) {
  if (PPApiRTCVideoInstance* element = getRTCVideoInstance()) ::setIsMirror(element, mirror);
}

std::string ZeltVideoSinker::streamName() const {
  pp::AutoLock lock(stream_name_lock_);
  return _streamName;
}

void ZeltVideoSinker::setStreamName(const std::string& name) {
  pp::AutoLock lock(stream_name_lock_);
  _streamName = name;
}
