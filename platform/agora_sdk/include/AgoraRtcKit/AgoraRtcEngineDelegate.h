#ifndef AGORARTCKIT_AGORA_RTC_ENGINE_DELEGATE_H_
#define AGORARTCKIT_AGORA_RTC_ENGINE_DELEGATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "AgoraRtcKit/AgoraObjects.h"
#include "AgoraRtcKit/AgoraTypes.h"

class AgoraRtcEngineKit;

// What the engine tells its delegate. Every message is optional: a delegate
// overrides those it wants. The engine sends them on the main dispatch
// queue, so they run when the main thread's run loop turns. User ids are
// the kit's unsigned 64-bit ids.
class AgoraRtcEngineDelegate {
 public:
  virtual ~AgoraRtcEngineDelegate() = default;

  virtual void didOccurWarning(AgoraRtcEngineKit* engine, AgoraWarningCode warningCode) {}
  virtual void didOccurError(AgoraRtcEngineKit* engine, AgoraErrorCode errorCode) {}
  // The local user is in the channel.
  virtual void didJoinChannel(AgoraRtcEngineKit* engine, const std::string& channel, uint64_t uid,
                              int64_t elapsed) {}
  // A remote user is in the channel (also each one already there when the
  // local user joins).
  virtual void didJoinedOfUid(AgoraRtcEngineKit* engine, uint64_t uid, int64_t elapsed) {}
  virtual void didOfflineOfUid(AgoraRtcEngineKit* engine, uint64_t uid, AgoraUserOfflineReason reason) {}
  // Periodic, at the interval of enableAudioVolumeIndication, while in a
  // channel.
  virtual void reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit* engine,
                                                     const std::vector<AgoraRtcAudioVolumeInfo>& speakers,
                                                     int64_t totalVolume) {}
  // Per user (uid 0 the local user), every two seconds while in a channel.
  virtual void networkQuality(AgoraRtcEngineKit* engine, uint64_t uid, AgoraNetworkQuality txQuality,
                              AgoraNetworkQuality rxQuality) {}
  // Every two seconds while in a channel.
  virtual void reportRtcStats(AgoraRtcEngineKit* engine, const AgoraChannelStats& stats) {}
  virtual void rtcEngineConnectionDidInterrupted(AgoraRtcEngineKit* engine) {}
  virtual void rtcEngineConnectionDidLost(AgoraRtcEngineKit* engine) {}
  virtual void rtcEngineConnectionDidBanned(AgoraRtcEngineKit* engine) {}
};

#endif
