#ifndef PPAPI_RTC_VIDEO_SINKER_H_
#define PPAPI_RTC_VIDEO_SINKER_H_

#include <cstdint>

#include "QxBindingGate.h"
#include "QxStreamMark.h"

class PPApiRTCVideoInstance;

// Pairs a user id and a stream mark with the video element it feeds.
// Binding runs on the Pepper main thread; frames arrive on engine threads.
// Once setRTCVideoInstance returns, no delivery reaches the element it
// replaced; deliveries never wait for the main thread.
class PPApiRTCVideoSinker {
 public:
  // The mark is cut to the stream-mark length.
  PPApiRTCVideoSinker(uint64_t uid, const char* stream);
  virtual ~PPApiRTCVideoSinker();

  PPApiRTCVideoSinker(const PPApiRTCVideoSinker&) = delete;
  PPApiRTCVideoSinker& operator=(const PPApiRTCVideoSinker&) = delete;

  // Waits for a delivery to the old element that is still running.
  void setRTCVideoInstance(PPApiRTCVideoInstance* instance) { _pRTCVideoInstance.Set(instance); }
  PPApiRTCVideoInstance* getRTCVideoInstance() const { return _pRTCVideoInstance.Get(); }
  uint32_t getSinkerUID() const { return static_cast<uint32_t>(_uid); }
  // The field itself, valid while the sinker lives.
  const char* getSinkerStreamMark() const { return _stream; }

 protected:
  // Calls deliver(element) with the bound element; does nothing while
  // unbound. Engine threads only.
  template <typename Deliver>
  void DeliverToBoundInstance(Deliver&& deliver) {
    _pRTCVideoInstance.Use(deliver);
  }

 private:
  QxBindingGate<PPApiRTCVideoInstance> _pRTCVideoInstance;
  const uint64_t _uid;
  char _stream[kQxStreamMarkMaxBytes + 1];
};

#endif
