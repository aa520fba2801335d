#ifndef VIDEO_ENGINE_ZELT_H_
#define VIDEO_ENGINE_ZELT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NotificationCenter.h"
#include "Foundation/Value.h"
#include "PPApiRTCEngineDefaults.h"
#include "QxStreamMark.h"
#include "QxThreadAnnotations.h"
#include "ZeltMac/ZeltDelegate.h"
#include "ZeltMac/ZeltEngineKit.h"
#include "ZeltMac/ZeltRecvStream.h"
#include "ZeltMac/ZeltSendStream.h"
#include "ZeltMac/ZeltVideoFrame.h"
#include "ppapi/utility/threading/lock.h"

class QxConstConfig;
class ZeltEngineInfo;
class ZeltVideoSinker;
namespace dispatch {
class Queue;
class TimerSource;
}  // namespace dispatch
namespace ns {
class Timer;
}  // namespace ns

// The engine adapter over the Zelt SDK (engine type 2), and the SDK
// engine's delegate.
//
// Threads: the engine interface runs on the Pepper main thread; the SDK
// calls the ZeltDelegate methods on its callback thread. Every field that
// a callback reads or writes is guarded by _lock. A callback holds _lock
// for its state change and for handing its events to the engine element,
// and onDestroy clears the event interface under it: once onDestroy
// returns, no callback reaches the engine element. Events are built and
// written out before _lock is taken wherever they need none of its state.
// Work that runs elsewhere (timers, queues) takes _lock the same way.
//
// Lock order: _lock, then _pushGate, then the SDK's own. With _lock held
// the SDK may be called, but never waited on (destory), and nothing that
// waits for the main thread runs.
//
// The placeholder picture's push timer fires on a private serial queue; its
// handler holds the adapter weakly and pushes through _pushGate, only while
// the gate is open. The rule closes the gate as it stops the timer, waiting
// for a push under way, so no push follows the stop. The picture is read
// and drawn there, once, on the first push: never under either lock, never
// on the SDK's thread.
// onDestroy cancels it and waits for a push under way, so the adapter is
// never released there. The operator look-up runs on the global queue with
// a weak reference and hands its text to the main thread.
class VideoEngineZelt : public PPApiRTCEngineDefaults,
                        public ZeltDelegate,
                        public std::enable_shared_from_this<VideoEngineZelt> {
 public:
  VideoEngineZelt();
  ~VideoEngineZelt() override;

  // PPApiRTCEngineInterface. Set-up fails only when the SDK gives no engine
  // or no camera stream.
  bool initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) override;
  void onDestroy() override QX_EXCLUDES(_lock);
  int test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) override;
  int startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest, const char* cameraDeviceId,
                   const char* microphoneDeviceId, const char* speakerDeviceId) override;
  int changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool enableCameraMask) override;
  int startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char* streamMark) override;
  int joinChannel(const char* pCId, const char* pCKey, uint32_t uId) override;
  int muteLocalAudioStream(uint8_t mute) override;
  void leaveChannel() override;
  void setTransportType(uint8_t isTcp) override;
  void setNetworkLine(const char* line) override QX_EXCLUDES(_lock);
  // The page's word on the camera ("Cam" off and on), acted on at once by
  // the camera stream's rule.
  void publishImageStream() override QX_EXCLUDES(_lock);
  void unpublishImageStream() override QX_EXCLUDES(_lock);
  void publishScreenStream() override QX_EXCLUDES(_lock);
  void unpublishScreenStream() override QX_EXCLUDES(_lock);
  void stopScreenStream() override QX_EXCLUDES(_lock);
  void setScreenStreamConfigs(const ns::Value& configs) override QX_EXCLUDES(_lock);
  std::optional<PPApiRTCDeviceList> enumerateDevices(int kind) override;
  std::shared_ptr<PPApiRTCDeviceInfo> getSystemDefaultDevice(int kind) override;
  int setCameraDevice(const std::optional<std::string>& deviceId) override;
  int setMicrophoneDevice(const std::optional<std::string>& deviceId) override;
  int setSpeakerDevice(const std::optional<std::string>& deviceId) override;
  // Page volumes outside 0..100 count as the nearest end.
  int setMicrophoneVolume(int volume) override;
  int setSpeakerVolume(int volume) override;
  int getMicrophoneVolume() override;
  int getSpeakerVolume() override;
  PPApiRTCVideoSinker* createVideoSinker(uint32_t uId, const char* stream) override;
  // Stops the camera only when the sinker is the one its preview draws
  // into; the local user id is not asked.
  void destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t uIdLocal) override;
  void videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) override;
  uint32_t videoSinkerGetUId(PPApiRTCVideoSinker* sinker) override;
  const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) override;
  void writeLog(const std::optional<std::string>& text) override;
  // Only while joined or rejoined: before the join and after a leave
  // nothing can be shared.
  uint8_t isNetworkAvailable() override QX_EXCLUDES(_lock);

  // Whether the host application's "ConstConfig" asks for the SDK's test
  // servers.
  bool isTestServerMode();
  int captureVideoProfile(bool isTeacher);
  int pushVideoProfile(bool isTeacher);
  // The SDK's name of the user's stream with that mark in the publisher
  // list; "" when the list holds none.
  std::string findStreamNameWithUid(uint32_t uid, const std::string& streamMark) QX_EXCLUDES(_lock);
  // The host application stopped sharing ("DidStopScreenShare"): the screen
  // stream ends and the page hears "screenStreamDidStop". Main thread.
  void onStopScreenStream() QX_EXCLUDES(_lock);
  // The statistics timer's action: posts the window and opens a new one.
  // Main thread.
  void onNotifyVideoStats() QX_EXCLUDES(_lock);

  // ZeltDelegate
  void onJoinRoomSuccessWithRoomId(ZeltEngineKit* engine, const std::string& roomId, uint64_t uid,
                                   int64_t elapsed) override QX_EXCLUDES(_lock);
  void onRejoinRoomSuccessWithRoomId(ZeltEngineKit* engine, const std::string& roomId, uint64_t uid,
                                     int64_t elapsed) override QX_EXCLUDES(_lock);
  void onLeaveRoom(ZeltEngineKit* engine, const ZeltStats& stats) override;
  void rtcEngineOnConnectionLost(ZeltEngineKit* engine) override QX_EXCLUDES(_lock);
  void onWarning(ZeltEngineKit* engine, int64_t warningCode, const std::string& msg) override QX_EXCLUDES(_lock);
  void onError(ZeltEngineKit* engine, int64_t errorCode, const std::string& msg) override QX_EXCLUDES(_lock);
  void rtcEngineOnMediaEngineLoadSuccess(ZeltEngineKit* engine) override;
  void rtcEngineOnCameraReady(ZeltEngineKit* engine) override;
  void rtcEngineOnVideoStopped(ZeltEngineKit* engine) override;
  void reportLocalAudioVolumeIndicationOfSpeakers(ZeltEngineKit* engine,
                                                  const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                  int totalVolume) override QX_EXCLUDES(_lock);
  void reportRemoteAudioVolumeIndicationOfSpeakers(ZeltEngineKit* engine,
                                                   const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                   int totalVolume) override QX_EXCLUDES(_lock);
  void onUpdateRemotePublishers(ZeltEngineKit* engine, const ns::Value& remotePublishers) override
      QX_EXCLUDES(_lock);
  void didChangeSendStreamState(ZeltEngineKit* engine, int state,
                                const std::shared_ptr<ZeltSendStream>& stream) override QX_EXCLUDES(_lock);
  void didChangeRecvStreamState(ZeltEngineKit* engine, int state,
                                const std::shared_ptr<ZeltRecvStream>& stream) override QX_EXCLUDES(_lock);
  void audioMuteStateWithUserId(ZeltEngineKit* engine, uint64_t uid, const std::string& streamName,
                                bool mute) override QX_EXCLUDES(_lock);
  void onFirstRemoteVideoDecodedOfRecvStream(ZeltEngineKit* engine, const std::shared_ptr<ZeltRecvStream>& stream,
                                             ZeltVideoSinkProtocol* canvas, CGSize size,
                                             int64_t elapsed) override QX_EXCLUDES(_lock);
  void didNetworkTestGetServerName(ZeltEngineKit* engine, const std::string& serverName, uint32_t index, float rtt,
                                   bool isCurrentWorkNode) override QX_EXCLUDES(_lock);
  void didNetworkTestFailWithError(ZeltEngineKit* engine, int error) override;
  void rtcEngineDidNetworkTestFinished(ZeltEngineKit* engine) override QX_EXCLUDES(_lock);
  void onLocalVideoStats(ZeltEngineKit* engine, const ZeltLocalVideoStats& stats) override QX_EXCLUDES(_lock);
  void onRemoteVideoStats(ZeltEngineKit* engine, const ZeltRemoteVideoStats& stats) override QX_EXCLUDES(_lock);
  void onRtcStats(ZeltEngineKit* engine, const ZeltStats& stats) override QX_EXCLUDES(_lock);

 private:
  // One network-test result.
  struct NetworkServer {
    std::string server;
    float rtt = 0;
    uint32_t index = 0;
    bool isCur = false;
  };

  // Client roles.
  static constexpr int64_t kRoleNone = 0;
  static constexpr int64_t kRoleBroadcaster = 1;
  static constexpr int64_t kRoleAudience = 2;
  // Connection statuses.
  static constexpr int64_t kStatusNotJoined = 0;
  static constexpr int64_t kStatusJoined = 2;
  static constexpr int64_t kStatusRejoined = 3;
  static constexpr int64_t kStatusLost = 4;

  // Set-up and teardown.
  std::string LogPath() const;
  void ObserveCameras();
  void StopObserving();
  // Ends the placeholder and the screen stream; answers the push queue to
  // wait for.
  std::shared_ptr<dispatch::Queue> StopOwnStreamsLocked() QX_REQUIRES(_lock);

  // Operations.
  std::shared_ptr<ZeltVideoSinker> FindSinker(PPApiRTCVideoSinker* sinker) QX_EXCLUDES(_lock);
  int64_t ClientRole() QX_EXCLUDES(_lock);
  void SetClientRole(int64_t role) QX_EXCLUDES(_lock);
  // The audience role, as a guest's preview or a role change takes it:
  // nothing published, no camera preview, no renderer.
  void TakeAudienceRole() QX_EXCLUDES(_lock);
  int StartLocalPreview(const std::shared_ptr<ZeltVideoSinker>& sinker, bool isTeacher) QX_EXCLUDES(_lock);
  // The camera's preview ends; its sinker is let go.
  void StopLocalPreview() QX_EXCLUDES(_lock);
  // The camera stream's preview renderer, kept so its sinker's departure
  // stops the camera.
  void SetCameraRenderer(const std::shared_ptr<ZeltVideoSinker>& sinker);
  // {"notify":"cameraNotAvailable","type":N} as text.
  static std::string CameraNotAvailableEvent();
  // What the device manager and the SDK say of the capture devices, asked
  // before _lock is taken.
  struct CaptureDevices {
    bool cameraAvailable = false;  // a camera is there and allowed
    bool audioAvailable = false;
    std::string cameraNotAvailable;  // the event, when the camera is not
  };
  CaptureDevices AskCaptureDevices();

  // The one rule of what the camera stream shows, run after every change of
  // what it depends on: the role, whether the stream is published (a
  // broadcaster joined, or joined with the connection lost), whether the
  // camera previews, the page's word and the camera's availability.
  // - The camera captures exactly when the user broadcasts or previews, the
  //   word is on and a camera is available.
  // - The placeholder is pushed exactly while the stream is published and
  //   the camera is not captured.
  // - The local view is mirrored exactly while it shows the camera.
  // The page hears "cameraNotAvailable" whenever the placeholder comes to
  // stand in for a missing camera, and with kMissingCamera (each publish)
  // whenever no camera is available.
  enum class Announce { kIfNewlyMissing, kMissingCamera };
  void ShowCameraStreamLocked(const CaptureDevices& devices, Announce announce) QX_REQUIRES(_lock);
  // The rule, with the devices asked afresh.
  void ShowCameraStream() QX_EXCLUDES(_lock);
  // A broadcaster's preview started in a room, the connection lost or not,
  // publishes as the join did.
  void PublishCameraStreamIfInRoom() QX_EXCLUDES(_lock);
  // The camera's renderer and the local user's camera views take the
  // rule's mirroring. Main thread.
  void MirrorLocalViewsLocked() QX_REQUIRES(_lock);
  void MirrorLocalViews() QX_EXCLUDES(_lock);
  bool IsLocalViewLocked(const ZeltVideoSinker& sinker) const QX_REQUIRES(_lock);
  // Whether the camera stream is published muted: as the page last said,
  // and always without a microphone.
  bool PublishMuted(bool audioAvailable) QX_EXCLUDES(_lock);
  bool PublishMutedLocked(bool audioAvailable) const QX_REQUIRES(_lock);
  int SetDevice(int kind, const std::optional<std::string>& deviceId);
  int SetVolume(int kind, int volume);
  int GetVolume(int kind);
  void EndSubscription(const std::string& streamName);

  // The page's camera word, then the rule.
  void SetPageCameraOff(bool off) QX_EXCLUDES(_lock);
  // The placeholder picture, for the main thread and the callbacks alike.
  // Joined or rejoined: what can be shared.
  bool IsJoinedLocked() const QX_REQUIRES(_lock);
  // Joined, with the connection lost or not: what a broadcaster publishes
  // counts as published. Never from a leave until the next join succeeds.
  bool IsInRoomLocked() const QX_REQUIRES(_lock);
  std::shared_ptr<dispatch::Queue> frameQueue() QX_REQUIRES(_lock);
  void startPushVideoTimer() QX_REQUIRES(_lock) QX_EXCLUDES(_pushGate);
  // Returns once no push is under way.
  void stopPushVideoTimer() QX_REQUIRES(_lock) QX_EXCLUDES(_pushGate);
  // The push timer's handler, on the frame queue.
  void PushPlaceholderFrame() QX_EXCLUDES(_lock, _pushGate);
  // The screen stream.
  ns::Value DefaultScreenStreamConfigs() const;
  void UnpublishScreenStreamLocked() QX_REQUIRES(_lock);
  void OnStopScreenStreamLocked() QX_REQUIRES(_lock);
  void StopScreenStreamLocked() QX_REQUIRES(_lock);
  // Tells the host application its screen share has ended.
  static void PostStopScreenShare();
  // Network lines and operator.
  void InsertNetworkServerLocked(NetworkServer entry) QX_REQUIRES(_lock);
  void getNetworkOperator(const QxConstConfig& config);
  void SetNetworkOperator(std::string text) QX_EXCLUDES(_lock);

  // Events.
  // {"notify": notify}, for the event to add to.
  static ns::Value NotifyEvent(const char* notify);
  // {"notify", "uId", "streamMark"}; the mark is left out when the stream
  // has none.
  static ns::Value StreamEvent(const char* notify, uint64_t uid, const std::string& mark);
  bool IsLocalUserLocked(int64_t uid) const QX_REQUIRES(_lock);
  // The stream entry of that stream in the publisher list, or nullopt.
  std::optional<ns::Value> findStreamSrcWithUid(int64_t uid, const std::string& streamName) const
      QX_REQUIRES(_lock);
  void onRemoteStreamPublished(int64_t uid, const std::string& streamSrc, bool mute) QX_REQUIRES(_lock);
  void onRemoteStreamUnpublished(int64_t uid, const std::string& streamSrc) QX_REQUIRES(_lock);
  static ns::Value VolumesEvent(const std::vector<ZeltAudioVolumeInfo>& speakers);
  static void AddMute(ns::Value& event, bool mute);
  // Written out first; _lock only for the hand-off.
  void PostEvent(const ns::Value& event) QX_EXCLUDES(_lock);
  void PostMessageLocked(const std::string& text) QX_REQUIRES(_lock);
  void NotifyVolumesChangedLocked(const std::string& text) QX_REQUIRES(_lock);
  void PostFault(int64_t code, const char* condition) QX_EXCLUDES(_lock);

  mutable pp::Lock _lock;

  // Made in set-up and never replaced, before the SDK reports anything.
  std::shared_ptr<ZeltEngineKit> _unionRTCKit;
  std::shared_ptr<ZeltSendStream> _publisher;

  std::shared_ptr<ZeltSendStream> _screenPublisher QX_GUARDED_BY(_lock);
  PPApiRTCInstanceInterface* _pRTCInstance QX_GUARDED_BY(_lock) = nullptr;
  // After onDestroy a late join report starts no placeholder.
  bool _isDestroyed QX_GUARDED_BY(_lock) = false;
  // Owns the sinkers; the SDK holds those it renders into.
  std::vector<std::shared_ptr<ZeltVideoSinker>> _videoSinkers QX_GUARDED_BY(_lock);
  // Current nodes first, then by round-trip time (Insert...).
  std::vector<NetworkServer> _networkServers QX_GUARDED_BY(_lock);
  std::optional<ns::Value> _recStreamConfigs QX_GUARDED_BY(_lock);
  int64_t _clientRole QX_GUARDED_BY(_lock) = kRoleNone;
  int64_t _connectionStatus QX_GUARDED_BY(_lock) = 0;
  // A join was asked since the last leave: a join reported without one is
  // of a room already left.
  bool _isJoinAsked QX_GUARDED_BY(_lock) = false;
  int32_t _localUserId QX_GUARDED_BY(_lock) = 0;
  // Main thread only.
  std::string _localCId;
  std::optional<std::string> _localKey;  // kept, never logged nor sent
  bool _isStreamConnected QX_GUARDED_BY(_lock) = false;
  // The SDK's last report of the local camera stream's audio.
  bool _isMuteLocalAudioStream QX_GUARDED_BY(_lock) = false;
  // The page's last successful "muteLocalAudioStream".
  bool _isPageMute QX_GUARDED_BY(_lock) = false;
  // The page's last word on the camera: off from "Cam" off, or a role
  // change to the broadcaster with the camera mask, until "Cam" on or such
  // a role change without the mask.
  bool _isPageCameraOff QX_GUARDED_BY(_lock) = false;
  bool _isTcp = false;  // main thread only
  // The camera's preview runs (started and not stopped since).
  bool _isPreviewing QX_GUARDED_BY(_lock) = false;
  // The rule's last answers: the camera is captured; the placeholder
  // stands in for a camera that is not there or not allowed.
  bool _showsCamera QX_GUARDED_BY(_lock) = false;
  bool _standsInForMissingCamera QX_GUARDED_BY(_lock) = false;
  // Main thread only: the sinker the camera's preview draws into, or null.
  std::shared_ptr<ZeltVideoSinker> _cameraRenderer;
  // Main thread only: SDK stream name to its receive stream.
  std::map<std::string, std::shared_ptr<ZeltRecvStream>> _subscribers;
  // Null until the first report; a null report sets it null again.
  ns::Value _currentRemotePublishers QX_GUARDED_BY(_lock);
  std::optional<std::string> _networkOperator QX_GUARDED_BY(_lock);
  std::shared_ptr<ZeltEngineInfo> _engineInfo QX_GUARDED_BY(_lock);
  std::shared_ptr<ns::Timer> _statsTimer;  // main thread only
  // Frame queue only: made on the first push and kept for the adapter's
  // life. Owns its pixel buffer.
  std::shared_ptr<ZeltVideoFrame> _videoFrame;
  // Runs exactly while the placeholder is pushed.
  std::shared_ptr<dispatch::TimerSource> _timer QX_GUARDED_BY(_lock);
  // Held by each push; open while the timer runs.
  mutable pp::Lock _pushGate;
  bool _isPushGateOpen QX_GUARDED_BY(_pushGate) = false;
  std::shared_ptr<dispatch::Queue> _frameQueue QX_GUARDED_BY(_lock);

  // Main thread only.
  std::string _joinCertificate;
  ns::ObserverToken _stopScreenShareObserver;
  // A camera plugged in or out changes what the camera stream can show.
  ns::ObserverToken _cameraConnectedObserver;
  ns::ObserverToken _cameraDisconnectedObserver;
};

#endif
