#include "PPApiRTCVideoInstance.h"

PPApiRTCVideoInstance::PPApiRTCVideoInstance(PP_Instance instance, int32_t uid, const char* streamMark, int32_t scale)
    : pp::Instance(instance), uid_(static_cast<uint32_t>(uid)), scale_(scale) {
  QxCopyStreamMark(stream_mark_, streamMark ? streamMark : "");
}

PPApiRTCVideoInstance::~PPApiRTCVideoInstance() = default;

void PPApiRTCVideoInstance::setIsMirror(bool mirror) {
  if (mirror == is_mirror_) return;
  is_mirror_ = mirror;
}
