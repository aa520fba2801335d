#ifndef PPAPI_RTC_VIDEO_SINKER_H_
#define PPAPI_RTC_VIDEO_SINKER_H_

#include <cstdint>

#include "ppapi/utility/threading/lock.h"
#include "QxStreamMark.h"
#include "QxThreadAnnotations.h"

class PPApiRTCVideoInstance;

// Pairs a user id and a stream mark with the video element it feeds.
// Binding runs on the Pepper main thread; frames arrive on engine threads.
// Once setRTCVideoInstance returns, no delivery reaches the element it
// replaced: a delivery in progress holds the binding lock throughout.
class PPApiRTCVideoSinker {
 public:
  // The mark is cut to the stream-mark length.
  PPApiRTCVideoSinker(uint64_t uid, const char* stream);
  virtual ~PPApiRTCVideoSinker();

  PPApiRTCVideoSinker(const PPApiRTCVideoSinker&) = delete;
  PPApiRTCVideoSinker& operator=(const PPApiRTCVideoSinker&) = delete;

  void setRTCVideoInstance(PPApiRTCVideoInstance* instance) QX_EXCLUDES(instance_lock_);
  PPApiRTCVideoInstance* getRTCVideoInstance() QX_EXCLUDES(instance_lock_);
  uint32_t getSinkerUID() const { return static_cast<uint32_t>(_uid); }
  // The field itself, valid while the sinker lives.
  const char* getSinkerStreamMark() const { return _stream; }

 protected:
  // Calls deliver(element) with the bound element while holding the binding
  // lock; does nothing while unbound. Engine threads only.
  template <typename Deliver>
  void DeliverToBoundInstance(Deliver&& deliver) QX_EXCLUDES(instance_lock_) {
    pp::AutoLock lock(instance_lock_);
    if (_pRTCVideoInstance) deliver(_pRTCVideoInstance);
  }

 private:
  pp::Lock instance_lock_;
  PPApiRTCVideoInstance* _pRTCVideoInstance QX_GUARDED_BY(instance_lock_) = nullptr;
  const uint64_t _uid;
  char _stream[kQxStreamMarkMaxBytes + 1];
};

#endif
