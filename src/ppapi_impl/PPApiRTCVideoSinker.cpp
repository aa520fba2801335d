#include "PPApiRTCVideoSinker.h"

PPApiRTCVideoSinker::PPApiRTCVideoSinker(uint64_t uid, const char* stream) : _uid(uid) {
  QxCopyStreamMark(_stream, stream ? stream : "");
}

PPApiRTCVideoSinker::~PPApiRTCVideoSinker() = default;

void PPApiRTCVideoSinker::setRTCVideoInstance(PPApiRTCVideoInstance* instance) {
  pp::AutoLock lock(instance_lock_);
  _pRTCVideoInstance = instance;
}

PPApiRTCVideoInstance* PPApiRTCVideoSinker::getRTCVideoInstance() {
  pp::AutoLock lock(instance_lock_);
  return _pRTCVideoInstance;
}
