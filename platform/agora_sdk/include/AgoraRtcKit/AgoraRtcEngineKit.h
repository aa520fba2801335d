#ifndef AGORARTCKIT_AGORA_RTC_ENGINE_KIT_H_
#define AGORARTCKIT_AGORA_RTC_ENGINE_KIT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AgoraRtcKit/AgoraObjects.h"
#include "AgoraRtcKit/AgoraRtcEngineDelegate.h"
#include "AgoraRtcKit/AgoraTypes.h"
#include "AgoraRtcKit/AgoraVideoSinkProtocol.h"

namespace agora_standin {
class SimulatedEngine;
}

// The process's real-time engine: one channel at a time, the local camera
// and microphone, remote users' streams, devices. Calls may come from any
// thread; delegate messages and completion blocks run on the main dispatch
// queue. Results are 0 or a negative error code.
class AgoraRtcEngineKit {
 public:
  using JoinSuccessBlock = std::function<void(const std::string& channel, uint64_t uid, int64_t elapsed)>;
  using LeaveChannelBlock = std::function<void(const AgoraChannelStats& stats)>;

  // The one engine of the process, made at the first call with that
  // application id (later ids are ignored). Every call points the engine's
  // delegate at the given one, which the engine holds weakly.
  static std::shared_ptr<AgoraRtcEngineKit> sharedEngineWithAppId(
      const std::string& appId, const std::shared_ptr<AgoraRtcEngineDelegate>& delegate);

  // The delegate property (weak).
  std::weak_ptr<AgoraRtcEngineDelegate> delegate() const;
  void setDelegate(const std::weak_ptr<AgoraRtcEngineDelegate>& delegate);

  int setChannelProfile(AgoraChannelProfile profile);
  int enableDualStreamMode(bool enabled);
  // A JSON object of private settings.
  int setParameters(const std::string& options);

  // Volumes of the recording and playout devices, 0 to 255.
  int getDeviceVolume(AgoraMediaDeviceType type);
  int setDeviceVolume(AgoraMediaDeviceType type, int volume);
  // interval <= 0 stops the reports; smooth runs 0 to 10.
  int enableAudioVolumeIndication(int64_t interval, int64_t smooth);

  int enableVideo();
  int disableVideo();
  int enableAudio();
  int setClientRole(AgoraClientRole role);
  int setVideoProfile(AgoraVideoProfile profile, bool swapWidthAndHeight);

  // The kit holds each renderer strongly while it uses it; null detaches.
  int setLocalVideoRenderer(std::shared_ptr<AgoraVideoSinkProtocol> videoRenderer);
  int setRemoteVideoRenderer(std::shared_ptr<AgoraVideoSinkProtocol> videoRenderer, uint64_t uid);
  // The local view of the kit's default renderer; null detaches.
  int setupLocalVideo(const AgoraRtcVideoCanvas* local);
  int startPreview();
  int stopPreview();

  // With no join block the delegate hears didJoinChannel. uid 0: the kit
  // picks one.
  int joinChannelByToken(const std::optional<std::string>& token, const std::string& channelId,
                         const std::optional<std::string>& info, uint64_t uid, JoinSuccessBlock joinSuccessBlock);
  int leaveChannel(LeaveChannelBlock leaveChannelBlock);
  int muteLocalAudioStream(bool mute);

  std::vector<AgoraRtcDeviceInfo> enumerateDevices(AgoraMediaDeviceType type);
  int setDevice(AgoraMediaDeviceType type, const std::string& deviceId);

  ~AgoraRtcEngineKit();
  AgoraRtcEngineKit(const AgoraRtcEngineKit&) = delete;
  AgoraRtcEngineKit& operator=(const AgoraRtcEngineKit&) = delete;

 private:
  friend class agora_standin::SimulatedEngine;
  explicit AgoraRtcEngineKit(std::shared_ptr<agora_standin::SimulatedEngine> engine);

  const std::shared_ptr<agora_standin::SimulatedEngine> engine_;
  mutable std::mutex delegate_mutex_;
  std::weak_ptr<AgoraRtcEngineDelegate> delegate_;  // guarded by delegate_mutex_
};

#endif
