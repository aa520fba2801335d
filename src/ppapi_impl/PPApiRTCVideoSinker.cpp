/*
 * Stores the user id and copies the stream mark, reading null as empty.
 */
#include "PPApiRTCVideoSinker.h"

PPApiRTCVideoSinker::PPApiRTCVideoSinker(uint64_t uid, const char* stream) : _uid(uid) {
  QxCopyStreamMark(_stream, stream ? stream : "");
}

PPApiRTCVideoSinker::~PPApiRTCVideoSinker() = default;
