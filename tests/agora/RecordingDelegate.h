#ifndef TESTS_AGORA_RECORDING_DELEGATE_H_
#define TESTS_AGORA_RECORDING_DELEGATE_H_

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AgoraRtcKit/AgoraRtcEngineDelegate.h"

// Hears the kit's delegate messages as lines, e.g. "didJoinChannel(room, 5)",
// and notes whether any came off the main thread. Any thread.
class RecordingDelegate : public AgoraRtcEngineDelegate {
 public:
  std::vector<std::string> Lines() const;
  // Lines heard since the last call.
  std::vector<std::string> TakeLines();
  bool AllOnMainThread() const;

  void didOccurWarning(AgoraRtcEngineKit* engine, AgoraWarningCode warningCode) override;
  void didOccurError(AgoraRtcEngineKit* engine, AgoraErrorCode errorCode) override;
  void didJoinChannel(AgoraRtcEngineKit* engine, const std::string& channel, uint64_t uid, int64_t elapsed) override;
  void didJoinedOfUid(AgoraRtcEngineKit* engine, uint64_t uid, int64_t elapsed) override;
  void didOfflineOfUid(AgoraRtcEngineKit* engine, uint64_t uid, AgoraUserOfflineReason reason) override;
  void reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit* engine,
                                             const std::vector<AgoraRtcAudioVolumeInfo>& speakers,
                                             int64_t totalVolume) override;
  void networkQuality(AgoraRtcEngineKit* engine, uint64_t uid, AgoraNetworkQuality txQuality,
                      AgoraNetworkQuality rxQuality) override;
  void reportRtcStats(AgoraRtcEngineKit* engine, const AgoraChannelStats& stats) override;
  void rtcEngineConnectionDidInterrupted(AgoraRtcEngineKit* engine) override;
  void rtcEngineConnectionDidLost(AgoraRtcEngineKit* engine) override;
  void rtcEngineConnectionDidBanned(AgoraRtcEngineKit* engine) override;

 private:
  void Add(std::string line);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
  size_t taken_ = 0;                // guarded by mutex_
  bool off_main_ = false;           // guarded by mutex_
};

// Turns the main run loop (where the kit's messages run) until done holds
// or the time-out passes; answers done().
bool RunMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

#endif
