// The Zelt adapter's set-up and teardown, previews, role, channel, devices,
// volumes, sinkers and log.

#include "VideoEngineZelt.h"

#include <algorithm>
#include <future>
#include <utility>

#include "AVFoundation/AVCaptureDevice.h"
#include "AppKit/Screen.h"
#include "Foundation/Log.h"
#include "Foundation/PathUtilities.h"
#include "Foundation/RunLoop.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCInstanceInterface.h"
#include "QxConstConfig.h"
#include "ZeltDeviceRecord.h"
#include "ZeltMac/ZeltEngineKitFactory.h"
#include "ZeltMac/ZeltLog.h"
#include "ZeltEngineInfo.h"
#include "ZeltVideoSinker.h"
#include "dispatch/dispatch.h"

namespace {

constexpr const char* kAppId = "1";
constexpr int kCameraAudioBitrate = 64000;
constexpr int kCameraVideoBitrate = 200000;
constexpr int kVolumeIndicationIntervalMs = 200;
constexpr int kVolumeIndicationSmooth = 3;
constexpr double kStatsIntervalSeconds = 5.0;
constexpr size_t kSinkerCapacity = 7;
constexpr const char* kDidStopScreenShare = "DidStopScreenShare";

// The join certificate: the application's, unless "ConstConfig" names
// another under this key.
constexpr const char* kCertificateKey = "zeltCertificate";
constexpr const char* kDefaultCertificate = "5b0e4f2c9a7d3e816c4b2a9f07d1e3c8";
constexpr size_t kCertificateLength = 32;
constexpr const char* kTestModeKey = "zeltTestMode";

constexpr int kPageVolumeMax = 100;
constexpr double kPageVolumeScale = 100.0;
constexpr double kSdkVolumeScale = 255.0;

// Capture and push profiles by the screen's whole backing scale.
struct Profiles {
  int captureTeacher;
  int captureOther;
  int pushTeacher;
  int pushOther;
};
Profiles ProfilesForScreen() {
  const std::optional<ns::Screen> screen = ns::Screen::mainScreen();
  const int scale = screen ? static_cast<int>(screen->backingScaleFactor()) : 1;
  if (scale == 2) return {40, 20, 20, 0};
  if (scale == 3) return {54, 36, 20, 0};
  return {20, 0, 20, 0};
}

std::string JoinCertificate(const QxConstConfig& config) {
  return config.LowerHexSetting(kCertificateKey, kCertificateLength, "the built-in certificate is used")
      .value_or(kDefaultCertificate);
}

bool TestServerMode(const QxConstConfig& config) {
  return config.FlagSetting(kTestModeKey, "the normal servers are used").value_or(false);
}

bool HasCaptureAccess() {
  return PPApiRTCDeviceManager::isCameraAvailable() || PPApiRTCDeviceManager::isAudioAvailable();
}

// Returns once every block queued on the serial queue so far has run.
void Drain(const std::shared_ptr<dispatch::Queue>& queue) {
  auto drained = std::make_shared<std::promise<void>>();
  std::future<void> done = drained->get_future();
  queue->async([drained] { drained->set_value(); });
  done.wait();
}

}  // namespace

VideoEngineZelt::VideoEngineZelt() = default;

// ---------------------------------------------------------------------------
// Set-up and teardown

bool VideoEngineZelt::initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) {
  {
    pp::AutoLock lock(_lock);
    _pRTCInstance = rtcInstance;
    _videoSinkers.reserve(kSinkerCapacity);
  }
  _unionRTCKit = ZeltEngineKitFactory::sharedEngineWithAppId(kAppId, this);
  if (!_unionRTCKit) return false;
  const std::string logPath = LogPath();
  ns::Log("logPath:%s", logPath.c_str());
  _unionRTCKit->setLogFile(logPath);
  _publisher = _unionRTCKit->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  if (!_publisher) return false;
  _publisher->setUserData(kQxCameraStreamMark);
  _publisher->setAudioBitrate(kCameraAudioBitrate);
  _publisher->setVideoBitrate(kCameraVideoBitrate);
  _unionRTCKit->setEnableRtcStats(true);
  _unionRTCKit->enableAudioVolumeIndicationWithInterval(kVolumeIndicationIntervalMs, kVolumeIndicationSmooth);
  const QxConstConfig config = QxConstConfig::Load();
  if (TestServerMode(config)) _unionRTCKit->setInToServerTestMode(true);
  _joinCertificate = JoinCertificate(config);
  {
    pp::AutoLock lock(_lock);
    _engineInfo = std::make_shared<ZeltEngineInfo>();
  }

  std::weak_ptr<VideoEngineZelt> weak = weak_from_this();
  _statsTimer = ns::Timer::scheduledTimer(kStatsIntervalSeconds, true, [weak](ns::Timer&) {
    if (std::shared_ptr<VideoEngineZelt> self = weak.lock()) self->onNotifyVideoStats();
  });
  getNetworkOperator(config);
  _stopScreenShareObserver = ns::DistributedNotificationCenter::defaultCenter().addObserver(
      kDidStopScreenShare, [weak](const ns::Notification&) {
        if (std::shared_ptr<VideoEngineZelt> self = weak.lock()) self->onStopScreenStream();
      });
  ObserveCameras();
  return true;
}

void VideoEngineZelt::ObserveCameras() {
  // Any device: a microphone's notification asks the camera's availability
  // once more, and changes nothing.
  const auto changed = [weak = weak_from_this()](const ns::Notification&) {
    if (std::shared_ptr<VideoEngineZelt> self = weak.lock()) self->ShowCameraStream();
  };
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  _cameraConnectedObserver = center.addObserver(av::AVCaptureDeviceWasConnectedNotification, changed);
  _cameraDisconnectedObserver = center.addObserver(av::AVCaptureDeviceWasDisconnectedNotification, changed);
}

std::string VideoEngineZelt::LogPath() const {
  const std::vector<std::string> libraries =
      ns::SearchPathForDirectoriesInDomains(ns::LibraryDirectory, ns::UserDomainMask, true);
  const std::string library = libraries.empty() ? ns::HomeDirectory() + "/Library" : libraries.front();
  return library + "/Logs/ZeltLog";
}

bool VideoEngineZelt::isTestServerMode() { return TestServerMode(QxConstConfig::Load()); }

void VideoEngineZelt::StopObserving() {
  if (_stopScreenShareObserver) {
    ns::DistributedNotificationCenter::defaultCenter().removeObserver(_stopScreenShareObserver);
    _stopScreenShareObserver.reset();
  }
  for (ns::ObserverToken* token : {&_cameraConnectedObserver, &_cameraDisconnectedObserver}) {
    if (!*token) continue;
    ns::NotificationCenter::defaultCenter().removeObserver(*token);
    token->reset();
  }
  if (_statsTimer) {
    _statsTimer->invalidate();
    _statsTimer.reset();
  }
}

void VideoEngineZelt::onDestroy() {
  StopObserving();
  std::shared_ptr<dispatch::Queue> pushQueue;
  {
    // A callback under way finishes its posting first; later ones find no
    // element to post to.
    pp::AutoLock lock(_lock);
    _pRTCInstance = nullptr;
    _isDestroyed = true;
    pushQueue = StopOwnStreamsLocked();
  }
  // A push under way ends here, so its reference to the adapter is never
  // the last one.
  if (pushQueue) Drain(pushQueue);
  // The engine element is going: so does the room, whoever still holds
  // this adapter.
  if (_unionRTCKit) _unionRTCKit->leaveRoom();
}

std::shared_ptr<dispatch::Queue> VideoEngineZelt::StopOwnStreamsLocked() {
  stopPushVideoTimer();
  if (_screenPublisher) {
    UnpublishScreenStreamLocked();
    // The host application would otherwise show a share that has ended.
    PostStopScreenShare();
  }
  return _frameQueue;
}

VideoEngineZelt::~VideoEngineZelt() {
  StopObserving();
  {
    pp::AutoLock lock(_lock);
    StopOwnStreamsLocked();
  }
  if (!_unionRTCKit) return;
  _unionRTCKit->stopNetworkTest();
  _unionRTCKit->leaveRoom();
  if (_publisher) _unionRTCKit->removeSendStream(_publisher);
  // Waits for a callback under way, which may still take _lock.
  ZeltEngineKitFactory::destory();
}

// ---------------------------------------------------------------------------
// Profiles, previews and role

int VideoEngineZelt::captureVideoProfile(bool isTeacher) {
  const Profiles profiles = ProfilesForScreen();
  return isTeacher ? profiles.captureTeacher : profiles.captureOther;
}

int VideoEngineZelt::pushVideoProfile(bool isTeacher) {
  const Profiles profiles = ProfilesForScreen();
  return isTeacher ? profiles.pushTeacher : profiles.pushOther;
}

std::shared_ptr<ZeltVideoSinker> VideoEngineZelt::FindSinker(PPApiRTCVideoSinker* sinker) {
  if (!sinker) return nullptr;
  pp::AutoLock lock(_lock);
  for (const std::shared_ptr<ZeltVideoSinker>& candidate : _videoSinkers) {
    if (candidate.get() == sinker) return candidate;
  }
  return nullptr;
}

int64_t VideoEngineZelt::ClientRole() {
  pp::AutoLock lock(_lock);
  return _clientRole;
}

void VideoEngineZelt::SetClientRole(int64_t role) {
  pp::AutoLock lock(_lock);
  _clientRole = role;
}

void VideoEngineZelt::TakeAudienceRole() {
  SetClientRole(kRoleAudience);
  _publisher->unpublishStream();
  StopLocalPreview();
}

int VideoEngineZelt::StartLocalPreview(const std::shared_ptr<ZeltVideoSinker>& sinker, bool isTeacher) {
  _publisher->setCaptureVideoProfile(captureVideoProfile(isTeacher), false);
  _publisher->setPublishVideoProfile(pushVideoProfile(isTeacher), false);
  SetCameraRenderer(sinker);
  // The SDK's preview starts capture; the rule stops it again at once where
  // the camera must not be captured.
  const int result = _publisher->startPreview();
  if (result == kPPApiRTCOk) {
    pp::AutoLock lock(_lock);
    _isPreviewing = true;
  }
  ShowCameraStream();
  return result;
}

void VideoEngineZelt::StopLocalPreview() {
  _publisher->stopPreview();
  SetCameraRenderer(nullptr);
  {
    pp::AutoLock lock(_lock);
    _isPreviewing = false;
  }
  ShowCameraStream();
}

int VideoEngineZelt::startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest,
                                  const char* cameraDeviceId, const char* microphoneDeviceId,
                                  const char* speakerDeviceId) {
  const std::shared_ptr<ZeltVideoSinker> zeltSinker = FindSinker(sinker);
  if (!zeltSinker || !_unionRTCKit) return kPPApiRTCPreviewFailed;
  if (speakerDeviceId) setSpeakerDevice(std::string(speakerDeviceId));
  if (isGuest) {
    // A guest sends nothing, whatever this user sent before.
    TakeAudienceRole();
    return kPPApiRTCOk;
  }
  if (!HasCaptureAccess()) return kPPApiRTCNoCaptureAccess;
  SetClientRole(kRoleBroadcaster);
  if (cameraDeviceId) setCameraDevice(std::string(cameraDeviceId));
  if (microphoneDeviceId) setMicrophoneDevice(std::string(microphoneDeviceId));
  const int result = StartLocalPreview(zeltSinker, isTeacher != 0);
  if (result == kPPApiRTCOk) PublishCameraStreamIfInRoom();
  return result;
}

int VideoEngineZelt::test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) {
  if (isGuest) {
    TakeAudienceRole();
    return kPPApiRTCOk;
  }
  SetClientRole(kRoleBroadcaster);
  return StartLocalPreview(FindSinker(sinker), isTeacher != 0);
}

int VideoEngineZelt::changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool enableCameraMask) {
  const std::shared_ptr<ZeltVideoSinker> zeltSinker = FindSinker(sinker);
  if (roleType == kRoleBroadcaster && !zeltSinker) return kPPApiRTCBadArgument;
  if (roleType == ClientRole()) return kPPApiRTCOk;
  if (!HasCaptureAccess()) return kPPApiRTCNoCaptureAccess;
  if (roleType == kRoleAudience) {
    TakeAudienceRole();
    return kPPApiRTCOk;
  }
  if (roleType != kRoleBroadcaster) return kPPApiRTCOk;

  const CaptureDevices devices = AskCaptureDevices();
  {
    // The mask is the page's word on the camera: written with the role, so
    // a join reported meanwhile publishes with it.
    pp::AutoLock lock(_lock);
    _clientRole = kRoleBroadcaster;
    _isPageCameraOff = enableCameraMask;
    ShowCameraStreamLocked(devices, Announce::kMissingCamera);
  }
  if (enbleVideo != 0) StartLocalPreview(zeltSinker, false);
  _publisher->publishStreamWithAudioMute(PublishMuted(devices.audioAvailable));
  return kPPApiRTCOk;
}

std::string VideoEngineZelt::CameraNotAvailableEvent() {
  ns::Value event = NotifyEvent("cameraNotAvailable");
  event.set("type", ns::Value::Number(PPApiRTCDeviceManager::isCameraDenied() ? 1 : 2));
  return event.JSONString();
}

VideoEngineZelt::CaptureDevices VideoEngineZelt::AskCaptureDevices() {
  CaptureDevices devices;
  devices.cameraAvailable = PPApiRTCDeviceManager::isCameraAvailable() &&
                            !_publisher->enumerateDevices(kPPApiRTCDeviceCamera).empty();
  devices.audioAvailable = PPApiRTCDeviceManager::isAudioAvailable();
  if (!devices.cameraAvailable) devices.cameraNotAvailable = CameraNotAvailableEvent();
  return devices;
}

void VideoEngineZelt::PublishCameraStreamIfInRoom() {
  const CaptureDevices devices = AskCaptureDevices();
  pp::AutoLock lock(_lock);
  // Outside a room the next join publishes; a join reported before this
  // published already, and publishing again changes nothing. With the
  // connection lost the SDK keeps the stream for the rejoin.
  if (!IsInRoomLocked() || _clientRole != kRoleBroadcaster) return;
  ShowCameraStreamLocked(devices, Announce::kMissingCamera);
  _publisher->publishStreamWithAudioMute(PublishMutedLocked(devices.audioAvailable));
}

// ---------------------------------------------------------------------------
// Remote previews

int VideoEngineZelt::startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char* streamMark) {
  const std::shared_ptr<ZeltVideoSinker> zeltSinker = FindSinker(sinker);
  if (!zeltSinker || uId == 0 || !_unionRTCKit) return kPPApiRTCPreviewFailed;
  const std::string streamName = findStreamNameWithUid(uId, streamMark ? streamMark : "");
  // Nothing would ever show: the page hears so and previews again after
  // "remoteUserJoined".
  if (streamName.empty()) return kPPApiRTCPreviewFailed;

  std::shared_ptr<ZeltRecvStream> stream;
  if (auto found = _subscribers.find(streamName); found != _subscribers.end()) {
    stream = found->second;
  } else {
    stream = _unionRTCKit->startRemoteViewWithUId(uId, streamName, zeltSinker);
    if (!stream) return kPPApiRTCPreviewFailed;
    _subscribers[streamName] = stream;
  }
  zeltSinker->setStreamName(streamName);
  stream->subscribeStream();
  return kPPApiRTCOk;
}

void VideoEngineZelt::EndSubscription(const std::string& streamName) {
  auto found = _subscribers.find(streamName);
  if (found == _subscribers.end()) return;
  const std::shared_ptr<ZeltRecvStream> stream = found->second;
  _subscribers.erase(found);
  stream->unsubscribeStream();
  stream->setVideoRenderer(nullptr);
  _unionRTCKit->stopRemoteViewWithRecvStream(stream);
}

// ---------------------------------------------------------------------------
// Channel

int VideoEngineZelt::joinChannel(const char* pCId, const char* pCKey, uint32_t uId) {
  if (!pCId || !_unionRTCKit) return kPPApiRTCBadArgument;
  bool wasJoinAsked;
  {
    // Asked before the SDK may report it.
    pp::AutoLock lock(_lock);
    _localUserId = static_cast<int32_t>(uId);
    wasJoinAsked = std::exchange(_isJoinAsked, true);
  }
  _localCId = pCId;
  _localKey = pCKey ? std::optional<std::string>(pCKey) : std::nullopt;
  // The key is a credential: the log says only whether one came.
  ns::Log("join channel, token: %s, roomId: %s, uId: %d", pCKey ? "(given)" : "(none)", _localCId.c_str(),
          static_cast<int32_t>(uId));
  const int result = _unionRTCKit->joinRoomWithCertificate(_joinCertificate, _localCId, "", uId);
  if (result != kPPApiRTCOk) {
    // Refused: nothing of this join will be reported.
    pp::AutoLock lock(_lock);
    _isJoinAsked = wasJoinAsked;
  }
  return result;
}

int VideoEngineZelt::muteLocalAudioStream(uint8_t mute) {
  // Under _lock, so a join reported meanwhile publishes with this word or
  // is corrected by it. Kept for every later publish, whenever it came.
  pp::AutoLock lock(_lock);
  _isPageMute = mute != 0;
  if (_clientRole == kRoleBroadcaster) _publisher->setIsAudioMute(_isPageMute);
  return kPPApiRTCOk;
}

bool VideoEngineZelt::PublishMuted(bool audioAvailable) {
  pp::AutoLock lock(_lock);
  return PublishMutedLocked(audioAvailable);
}

bool VideoEngineZelt::PublishMutedLocked(bool audioAvailable) const { return _isPageMute || !audioAvailable; }

void VideoEngineZelt::leaveChannel() {
  // The SDK ends the receive streams with the room.
  _unionRTCKit->leaveRoom();
  _subscribers.clear();
  const CaptureDevices devices = AskCaptureDevices();
  pp::AutoLock lock(_lock);
  // Nothing of this room carries over: until the next join nothing is
  // shared, and that join announces every stream already in its room. The
  // room's reports still on their way find it left (VideoEngineZeltEvents).
  _connectionStatus = kStatusNotJoined;
  _isJoinAsked = false;
  _currentRemotePublishers = ns::Value();
  ShowCameraStreamLocked(devices, Announce::kIfNewlyMissing);
}

void VideoEngineZelt::writeLog(const std::optional<std::string>& text) {
  // The page's text is an argument, never the format.
  ZeltLog("ppapi handleMsg: %s", text ? text->c_str() : "(null)");
}

// ---------------------------------------------------------------------------
// Devices and volumes

std::optional<PPApiRTCDeviceList> VideoEngineZelt::enumerateDevices(int kind) {
  const bool known =
      kind == kPPApiRTCDeviceCamera || kind == kPPApiRTCDeviceMicrophone || kind == kPPApiRTCDeviceSpeaker;
  PPApiRTCDeviceList devices;
  for (std::shared_ptr<ZeltDeviceInfo>& device : _publisher->enumerateDevices(known ? kind : 0)) {
    devices.push_back(std::make_shared<ZeltDeviceRecord>(std::move(device)));
  }
  return devices;
}

std::shared_ptr<PPApiRTCDeviceInfo> VideoEngineZelt::getSystemDefaultDevice(int kind) {
  if (kind != kPPApiRTCDeviceCamera && kind != kPPApiRTCDeviceMicrophone && kind != kPPApiRTCDeviceSpeaker) {
    return nullptr;
  }
  std::shared_ptr<ZeltDeviceInfo> device = _publisher->getSystemDefaultDeviceInfo(kind);
  if (!device) return nullptr;
  return std::make_shared<ZeltDeviceRecord>(std::move(device));
}

int VideoEngineZelt::SetDevice(int kind, const std::optional<std::string>& deviceId) {
  if (!deviceId) return kPPApiRTCBadArgument;
  return _publisher->setDevice(kind, *deviceId);
}

int VideoEngineZelt::setCameraDevice(const std::optional<std::string>& deviceId) {
  if (!deviceId) return kPPApiRTCBadArgument;
  const int result = SetDevice(kPPApiRTCDeviceCamera, deviceId);
  // Whatever the SDK answered: a switch may have restarted capture.
  ShowCameraStream();
  return result;
}

int VideoEngineZelt::setMicrophoneDevice(const std::optional<std::string>& deviceId) {
  return SetDevice(kPPApiRTCDeviceMicrophone, deviceId);
}

int VideoEngineZelt::setSpeakerDevice(const std::optional<std::string>& deviceId) {
  return SetDevice(kPPApiRTCDeviceSpeaker, deviceId);
}

int VideoEngineZelt::SetVolume(int kind, int volume) {
  const int pageVolume = std::clamp(volume, 0, kPageVolumeMax);
  return _publisher->setDeviceVolume(kind, static_cast<int>(pageVolume / kPageVolumeScale * kSdkVolumeScale));
}

int VideoEngineZelt::GetVolume(int kind) {
  const int sdkVolume = _publisher->getDeviceVolume(kind);
  return static_cast<int>(sdkVolume / kSdkVolumeScale * kPageVolumeScale);
}

int VideoEngineZelt::setMicrophoneVolume(int volume) { return SetVolume(kPPApiRTCDeviceMicrophone, volume); }
int VideoEngineZelt::setSpeakerVolume(int volume) { return SetVolume(kPPApiRTCDeviceSpeaker, volume); }
int VideoEngineZelt::getMicrophoneVolume() { return GetVolume(kPPApiRTCDeviceMicrophone); }
int VideoEngineZelt::getSpeakerVolume() { return GetVolume(kPPApiRTCDeviceSpeaker); }

// ---------------------------------------------------------------------------
// Sinkers

PPApiRTCVideoSinker* VideoEngineZelt::createVideoSinker(uint32_t uId, const char* stream) {
  auto sinker = std::make_shared<ZeltVideoSinker>(uId, stream ? stream : "");
  pp::AutoLock lock(_lock);
  _videoSinkers.push_back(sinker);
  return sinker.get();
}

void VideoEngineZelt::SetCameraRenderer(const std::shared_ptr<ZeltVideoSinker>& sinker) {
  _publisher->setVideoRenderer(sinker);
  _cameraRenderer = sinker;
}

void VideoEngineZelt::destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t) {
  const std::shared_ptr<ZeltVideoSinker> zeltSinker = FindSinker(sinker);
  if (!zeltSinker) return;
  zeltSinker->setRTCVideoInstance(nullptr);
  // Only the sinker the camera draws into takes the camera preview with it,
  // whether "preview" or "changeRole" started it; any other view of the
  // user's own (a failed preview of the screen stream) leaves it running.
  if (zeltSinker == _cameraRenderer) {
    StopLocalPreview();
  } else {
    const std::string streamName = zeltSinker->streamName();
    if (!streamName.empty()) EndSubscription(streamName);
  }
  pp::AutoLock lock(_lock);
  _videoSinkers.erase(std::find(_videoSinkers.begin(), _videoSinkers.end(), zeltSinker));
}

void VideoEngineZelt::videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) {
  const std::shared_ptr<ZeltVideoSinker> zeltSinker = FindSinker(sinker);
  if (!zeltSinker) return;
  zeltSinker->setRTCVideoInstance(videoInstance);
  pp::AutoLock lock(_lock);
  // However often the page embeds the local view again, it is mirrored as
  // the rule last said.
  if (videoInstance && IsLocalViewLocked(*zeltSinker)) zeltSinker->setIsMirror(_showsCamera);
}

uint32_t VideoEngineZelt::videoSinkerGetUId(PPApiRTCVideoSinker* sinker) {
  return sinker ? sinker->getSinkerUID() : kPPApiRTCNoSinkerUId;
}

const char* VideoEngineZelt::videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) {
  return sinker ? sinker->getSinkerStreamMark() : nullptr;
}

