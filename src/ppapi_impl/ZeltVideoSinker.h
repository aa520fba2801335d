#ifndef ZELT_VIDEO_SINKER_H_
#define ZELT_VIDEO_SINKER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "PPApiRTCVideoSinker.h"
#include "QxThreadAnnotations.h"
#include "ZeltMac/ZeltVideoSinkProtocol.h"
#include "ppapi/utility/threading/lock.h"

// The Zelt SDK's renderer for one stream: hands every I420 frame to the
// bound video element. Frames arrive on the SDK's threads; binding, mirror
// changes and the stream name's setter run on the Pepper main thread.
class ZeltVideoSinker : public PPApiRTCVideoSinker, public ZeltVideoSinkProtocol {
 public:
  ZeltVideoSinker(uint64_t uid, const char* stream) : PPApiRTCVideoSinker(uid, stream) {}

  void renderI420RawData(std::shared_ptr<ZeltI420Buffer> buffer, int64_t rotation) override;
  // Passes the flag to the bound element; unbound, nothing.
  void setIsMirror(bool mirror);

  // The SDK's own name of the stream; readable on any thread.
  std::string streamName() const QX_EXCLUDES(stream_name_lock_);
  void setStreamName(const std::string& name) QX_EXCLUDES(stream_name_lock_);

 private:
  mutable pp::Lock stream_name_lock_;
  std::string _streamName QX_GUARDED_BY(stream_name_lock_);
};

#endif
