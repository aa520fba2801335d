/*
 * Records each delegate message as one text line, and notes whether any message arrived off the
 * main thread. All of this shares one mutex, so messages may come from any thread while the test
 * reads. Lines() hands back a copy of everything heard so far. TakeLines() keeps a cursor, so it
 * returns only what arrived since the previous take. RunMainLoopUntil turns the main run loop
 * where the kit delivers its messages, and it polls a condition between turns.
 */
#include "RecordingDelegate.h"

#include <thread>

#include "Foundation/RunLoop.h"

// A copy is returned, so callers can search it without holding the lock while the kit keeps adding
// lines.
std::vector<std::string> RecordingDelegate::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> RecordingDelegate::TakeLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> fresh(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
  taken_ = lines_.size();
  return fresh;
}

bool RecordingDelegate::AllOnMainThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !off_main_;
}

void RecordingDelegate::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag is sticky: one off-main message keeps AllOnMainThread false for the rest of this
  // object's life.
  if (!ns::RunLoop::isMainThread()) off_main_ = true;
  lines_.push_back(std::move(line));
}

void RecordingDelegate::didOccurWarning(AgoraRtcEngineKit*, AgoraWarningCode warningCode) {
  Add("didOccurWarning(" + std::to_string(warningCode) + ")");
}

void RecordingDelegate::didOccurError(AgoraRtcEngineKit*, AgoraErrorCode errorCode) {
  Add("didOccurError(" + std::to_string(errorCode) + ")");
}

void RecordingDelegate::didJoinChannel(AgoraRtcEngineKit*, const std::string& channel, uint64_t uid, int64_t) {
  Add("didJoinChannel(" + channel + ", " + std::to_string(uid) + ")");
}

void RecordingDelegate::didJoinedOfUid(AgoraRtcEngineKit*, uint64_t uid, int64_t) {
  Add("didJoinedOfUid(" + std::to_string(uid) + ")");
}

void RecordingDelegate::didOfflineOfUid(AgoraRtcEngineKit*, uint64_t uid, AgoraUserOfflineReason reason) {
  Add("didOfflineOfUid(" + std::to_string(uid) + ", " + std::to_string(reason) + ")");
}

void RecordingDelegate::reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit*,
                                                              const std::vector<AgoraRtcAudioVolumeInfo>& speakers,
                                                              int64_t totalVolume) {
  // Each speaker adds "uid:volume " with a trailing space, so "total" follows it directly. With no
  // speakers the line is just "volumes(total 0)".
  std::string line = "volumes(";
  for (const AgoraRtcAudioVolumeInfo& speaker : speakers) {
    line += std::to_string(speaker.uid) + ":" + std::to_string(speaker.volume) + " ";
  }
  Add(line + "total " + std::to_string(totalVolume) + ")");
}

void RecordingDelegate::networkQuality(AgoraRtcEngineKit*, uint64_t uid, AgoraNetworkQuality txQuality,
                                       AgoraNetworkQuality rxQuality) {
  // Both qualities are printed as their integer enum values, which is the form the tests expect.
  Add("networkQuality(" + std::to_string(uid) + ", " + std::to_string(txQuality) + ", " +
      std::to_string(rxQuality) + ")");
}

void RecordingDelegate::reportRtcStats(AgoraRtcEngineKit*, const AgoraChannelStats& stats) {
  Add("rtcStats(users " + std::to_string(stats.userCount) + ", tx video " + std::to_string(stats.txVideoKBitrate) +
      ", rx video " + std::to_string(stats.rxVideoKBitrate) + ")");
}

void RecordingDelegate::rtcEngineConnectionDidInterrupted(AgoraRtcEngineKit*) { Add("interrupted"); }

void RecordingDelegate::rtcEngineConnectionDidLost(AgoraRtcEngineKit*) { Add("lost"); }

void RecordingDelegate::rtcEngineConnectionDidBanned(AgoraRtcEngineKit*) { Add("banned"); }

// The loop turns at least once before done is checked, so already-queued work runs even with a
// tiny timeout. Done is checked before the deadline, so a condition met on the last turn still
// counts. The 1 ms sleep keeps the poll from spinning.
bool RunMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ns::RunLoop::main().runOnce();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
