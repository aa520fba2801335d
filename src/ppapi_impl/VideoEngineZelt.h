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
#include "QxThreadAnnotations.h"
#include "ZeltMac/ZeltDelegate.h"
#include "ZeltMac/ZeltEngineKit.h"
#include "ZeltMac/ZeltRecvStream.h"
#include "ZeltMac/ZeltSendStream.h"
#include "ZeltMac/ZeltVideoFrame.h"
#include "ppapi/utility/threading/lock.h"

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
// for its state change and for posting its events, and onDestroy clears
// the event interface under it: once onDestroy returns, no callback
// reaches the engine element. Work that runs elsewhere (timers, queues)
// takes _lock the same way.
//
// Lock order: _lock, then the SDK's own. With _lock held the SDK may be
// called, but never waited on (destory), and nothing that waits for the
// main thread runs.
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
  void publishImageStream() override QX_EXCLUDES(_lock);
  void stopScreenStream() override QX_EXCLUDES(_lock);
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
  void destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t uIdLocal) override;
  void videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) override;
  uint32_t videoSinkerGetUId(PPApiRTCVideoSinker* sinker) override;
  const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) override;
  void writeLog(const std::optional<std::string>& text) override;
  uint8_t isNetworkAvailable() override QX_EXCLUDES(_lock);

  // Whether the host application's "ConstConfig" asks for the SDK's test
  // servers.
  bool isTestServerMode();
  int captureVideoProfile(bool isTeacher);
  int pushVideoProfile(bool isTeacher);
  // The SDK's name of the user's stream with that mark in the publisher
  // list; "" when the list holds none.
  std::string findStreamNameWithUid(uint32_t uid, const std::string& streamMark) QX_EXCLUDES(_lock);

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

 private:
  // Client roles.
  static constexpr int64_t kRoleNone = 0;
  static constexpr int64_t kRoleBroadcaster = 1;
  static constexpr int64_t kRoleAudience = 2;
  // Connection statuses.
  static constexpr int64_t kStatusJoined = 2;
  static constexpr int64_t kStatusRejoined = 3;
  static constexpr int64_t kStatusLost = 4;

  // Set-up and teardown.
  std::string LogPath() const;
  void StopObserving();

  // Operations.
  std::shared_ptr<ZeltVideoSinker> FindSinker(PPApiRTCVideoSinker* sinker) QX_EXCLUDES(_lock);
  int64_t ClientRole() QX_EXCLUDES(_lock);
  void SetClientRole(int64_t role) QX_EXCLUDES(_lock);
  int StartLocalPreview(const std::shared_ptr<ZeltVideoSinker>& sinker, bool isTeacher);
  void PostCameraNotAvailable() QX_EXCLUDES(_lock);
  void PostCameraNotAvailableLocked() QX_REQUIRES(_lock);
  int SetDevice(int kind, const std::optional<std::string>& deviceId);
  int SetVolume(int kind, int volume);
  int GetVolume(int kind);
  void EndSubscription(const std::string& streamName);
  ZeltVideoSinker* getVideoSinkerByUID(uint32_t uid, const std::string& streamSrc) QX_REQUIRES(_lock);

  // The placeholder picture and the screen stream, for the main thread and
  // the callbacks alike.
  void PublishImageStreamLocked() QX_REQUIRES(_lock);
  void StopScreenStreamLocked() QX_REQUIRES(_lock);
  void onStopScreenStream();
  // Network operator and statistics window.
  void getNetworkOperator();
  void onNotifyVideoStats();

  // Events.
  bool IsLocalUserLocked(int64_t uid) const QX_REQUIRES(_lock);
  // The stream entry of that stream in the publisher list, or nullopt.
  std::optional<ns::Value> findStreamSrcWithUid(int64_t uid, const std::string& streamName) const
      QX_REQUIRES(_lock);
  static bool findPublishStreamWithArray(const ns::Value& publishers, int64_t uid, const std::string& streamName);
  void onRemoteStreamPublished(int64_t uid, const std::string& streamSrc, bool mute) QX_REQUIRES(_lock);
  void onRemoteStreamUnpublished(int64_t uid, const std::string& streamSrc) QX_REQUIRES(_lock);
  void PostVolumesLocked(const std::vector<ZeltAudioVolumeInfo>& speakers) QX_REQUIRES(_lock);
  void AddMuteLocked(ns::Value& event, bool mute) const QX_REQUIRES(_lock);
  void PostMessageLocked(const ns::Value& event) QX_REQUIRES(_lock);
  void PostFault(int64_t code, const char* condition) QX_EXCLUDES(_lock);

  mutable pp::Lock _lock;

  // Made in set-up and never replaced, before the SDK reports anything.
  std::shared_ptr<ZeltEngineKit> _unionRTCKit;
  std::shared_ptr<ZeltSendStream> _publisher;

  std::shared_ptr<ZeltSendStream> _screenPublisher QX_GUARDED_BY(_lock);
  PPApiRTCInstanceInterface* _pRTCInstance QX_GUARDED_BY(_lock) = nullptr;
  // Owns the sinkers; the SDK holds those it renders into.
  std::vector<std::shared_ptr<ZeltVideoSinker>> _videoSinkers QX_GUARDED_BY(_lock);
  std::vector<ns::Value> _networkServers QX_GUARDED_BY(_lock);
  std::optional<ns::Value> _recStreamConfigs QX_GUARDED_BY(_lock);
  int64_t _clientRole QX_GUARDED_BY(_lock) = kRoleNone;
  int64_t _connectionStatus QX_GUARDED_BY(_lock) = 0;
  int32_t _localUserId QX_GUARDED_BY(_lock) = 0;
  // Main thread only.
  std::string _localCId;
  std::optional<std::string> _localKey;  // kept, never logged nor sent
  bool _isStreamConnected QX_GUARDED_BY(_lock) = false;
  bool _isMuteLocalAudioStream QX_GUARDED_BY(_lock) = false;
  [[maybe_unused]] bool _isTcp = false;  // main thread only
  bool _isPushImage QX_GUARDED_BY(_lock) = false;
  // Main thread only: SDK stream name to its receive stream.
  std::map<std::string, std::shared_ptr<ZeltRecvStream>> _subscribers;
  // Null until the first report; a null report sets it null again.
  ns::Value _currentRemotePublishers QX_GUARDED_BY(_lock);
  std::optional<std::string> _networkOperator QX_GUARDED_BY(_lock);
  std::shared_ptr<ZeltEngineInfo> _engineInfo QX_GUARDED_BY(_lock);
  std::shared_ptr<ns::Timer> _statsTimer;  // main thread only
  std::shared_ptr<ZeltVideoFrame> _videoFrame QX_GUARDED_BY(_lock);
  std::shared_ptr<dispatch::TimerSource> _timer QX_GUARDED_BY(_lock);
  std::shared_ptr<dispatch::Queue> _frameQueue QX_GUARDED_BY(_lock);

  // Main thread only.
  std::string _joinCertificate;
  ns::ObserverToken _stopScreenShareObserver;
};

#endif
