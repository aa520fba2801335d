#ifndef VIDEO_ENGINE_AGORA_H_
#define VIDEO_ENGINE_AGORA_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AgoraRtcKit/AgoraRtcEngineDelegate.h"
#include "AgoraRtcKit/AgoraRtcEngineKit.h"
#include "AgoraVideoSinker.h"
#include "PPApiRTCEngineDefaults.h"

class PPApiRTCInstanceInterface;

// The engine adapter over the Agora RTC SDK (every engine type but 2): sets
// the kit's engine up, turns the engine operations into kit calls, owns the
// sinkers it makes for the kit, and turns the kit's delegate messages into
// the engine element's events.
//
// Lives on the Pepper main thread: the operations come there, and so do the
// kit's delegate messages (the main dispatch queue, which the engine
// element's pump runs), so it needs no lock. The sinkers' frames arrive on
// the kit's threads and never touch the adapter.
class VideoEngineAgora : public PPApiRTCEngineDefaults,
                         public AgoraRtcEngineDelegate,
                         public std::enable_shared_from_this<VideoEngineAgora> {
 public:
  VideoEngineAgora() = default;
  // Detaches from the kit and hands it back as a new engine element expects
  // it (HandBackKit).
  ~VideoEngineAgora() override;

  // PPApiRTCEngineInterface
  bool initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) override;
  void onDestroy() override;
  int test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) override;
  int startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest, const char* cameraDeviceId,
                   const char* microphoneDeviceId, const char* speakerDeviceId) override;
  int changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool enableCameraMask) override;
  int startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char* streamMark) override;
  int joinChannel(const char* pCId, const char* pCKey, uint32_t uId) override;
  int muteLocalAudioStream(uint8_t mute) override;
  void leaveChannel() override;
  void setVideoProfile(int size) override;
  std::optional<PPApiRTCDeviceList> enumerateDevices(int kind) override;
  int setCameraDevice(const std::optional<std::string>& deviceId) override;
  int setMicrophoneDevice(const std::optional<std::string>& deviceId) override;
  int setSpeakerDevice(const std::optional<std::string>& deviceId) override;
  PPApiRTCVideoSinker* createVideoSinker(uint32_t uId, const char* stream) override;
  // Stops the camera only when the sinker is the kit's local renderer, as
  // "preview" or "changeRole" made it; the local user id is not asked.
  void destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t uIdLocal) override;
  void videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) override;
  uint32_t videoSinkerGetUId(PPApiRTCVideoSinker* sinker) override;
  const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) override;

  // AgoraRtcEngineDelegate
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

  // The events' texts, as the page receives them.
  static std::string VolumesText(const std::vector<AgoraRtcAudioVolumeInfo>& speakers);
  static std::string StatsText(const AgoraChannelStats& stats);

 private:
  using SinkerRef = std::shared_ptr<AgoraVideoSinker>;

  void initSpeakerDefaultState();
  void initMicphoneDefaultState();
  void ApplyDefaultVolume(AgoraMediaDeviceType type);
  void EnableVolumeIndication();
  void EnableVideo();
  // The two ways a preview starts; both need the kit.
  int StartAsGuest();
  int StartBroadcasting(uint8_t isTeacher, const SinkerRef& local);
  int SelectDevice(AgoraMediaDeviceType type, const std::optional<std::string>& deviceId);
  // The kit's renderers go through these, so teardown knows what to undo.
  void SetLocalRenderer(const SinkerRef& sinker);
  void SetRemoteRenderer(const std::shared_ptr<AgoraVideoSinkProtocol>& renderer, uint64_t uid);
  // Leaves the kit with no preview, no renderer of this adapter's, the
  // microphone unmuted and out of the channel.
  void HandBackKit();
  // This adapter's sinker for the handle, or null.
  SinkerRef FindSinker(PPApiRTCVideoSinker* handle) const;
  // A warning or error of the kit, to the page and the log.
  void PostEngineReport(int64_t code, const char* condition, const char* message);
  // Points the kit's delegate away from this adapter, if it still points
  // here, so no message comes after the engine element has gone.
  void DetachFromKit();
  // Takes the kit's messages from the moment the main queue has delivered
  // all it held at set-up.
  void CatchUpWithKit();
  // Where every delegate message starts: on the main thread, and dropped
  // until the kit has caught up.
  bool TakesKitMessages() const;

  std::shared_ptr<AgoraRtcEngineKit> _agoraKit;
  PPApiRTCInstanceInterface* _pRTCInstance = nullptr;
  // Every sinker made and not destroyed; the kit may hold one too while it
  // renders into it.
  std::vector<SinkerRef> _videoSinkers;
  // The sinker the kit now draws the camera into, or null.
  SinkerRef _localRenderer;
  // Every user whose stream was given a renderer: they all go at teardown.
  std::set<uint64_t> _remoteViewUsers;
  // The kit queues its messages on the main queue, first in, first out, and
  // hands each to whichever delegate it has when it comes out. Those queued
  // before set-up were raised for an engine element that has gone: until
  // they are out, the kit's messages reach no page.
  bool _kitCaughtUp = false;
};

#endif
