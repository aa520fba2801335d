#ifndef PPAPI_RTC_VIDEO_INSTANCE_H_
#define PPAPI_RTC_VIDEO_INSTANCE_H_

#include <cstdint>

#include "ppapi/cpp/instance.h"
#include "QxStreamMark.h"

// A video element: shows one user's camera or screen stream. Lives on the
// Pepper main thread.
class PPApiRTCVideoInstance : public pp::Instance {
 public:
  // The mark is cut to the stream-mark length.
  PPApiRTCVideoInstance(PP_Instance instance, int32_t uid, const char* streamMark, int32_t scale);
  ~PPApiRTCVideoInstance() override;

  uint32_t GetUId() const { return uid_; }
  // The field itself, valid while the element lives.
  const char* GetStreamMark() const { return stream_mark_; }
  bool IsMirror() const { return is_mirror_; }
  int32_t GetScale() const { return scale_; }

  void setIsMirror(bool mirror);
  // A video element takes no page commands.
  void HandleMessage(const pp::Var& message) override {}

 private:
  uint32_t uid_;
  char stream_mark_[kQxStreamMarkMaxBytes + 1];
  bool is_mirror_ = false;
  int32_t scale_;
};

#endif
