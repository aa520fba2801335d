#ifndef AGORARTCKIT_AGORA_OBJECTS_H_
#define AGORARTCKIT_AGORA_OBJECTS_H_

#include <cstdint>
#include <string>

#include "AgoraRtcKit/AgoraTypes.h"

// The kit's plain records.

// One device the kit can use.
struct AgoraRtcDeviceInfo {
  AgoraMediaDeviceType type = AgoraMediaDeviceTypeUnknown;
  std::string deviceId;
  std::string deviceName;
};

// One speaker of a volume report; uid 0 is the local user. Volumes run
// 0 to 255.
struct AgoraRtcAudioVolumeInfo {
  uint64_t uid = 0;
  uint64_t volume = 0;
};

// The channel's statistics since joining.
struct AgoraChannelStats {
  uint64_t duration = 0;  // seconds
  uint64_t txAudioKBitrate = 0;
  uint64_t rxAudioKBitrate = 0;
  uint64_t txVideoKBitrate = 0;
  uint64_t rxVideoKBitrate = 0;
  uint64_t userCount = 0;
  double cpuAppUsage = 0;    // per cent
  double cpuTotalUsage = 0;  // per cent
};

// Where the default renderer draws one user's video. There are no views
// here: a canvas names none.
struct AgoraRtcVideoCanvas {
  const void* view = nullptr;
  AgoraVideoRenderMode renderMode = AgoraVideoRenderModeHidden;
  uint64_t uid = 0;
};

#endif
