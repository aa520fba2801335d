/*
 * Adapts the engine element's operations to the process-wide Agora kit and turns the kit's
 * delegate messages back into element events. initWithRTCInstance fetches the kit, queues the
 * catch-up marker and configures audio, volume reports and video. Preview, role, channel, device
 * and sinker operations each act on the kit only when it was obtained. Every renderer change goes
 * through SetLocalRenderer or SetRemoteRenderer, so _localRenderer and _remoteViewUsers always
 * match what the kit was given; destoryVideoSinker and HandBackKit rely on that record. onDestroy
 * only detaches the delegate, while the destructor also resets the kit for the next element.
 */
#include "VideoEngineAgora.h"

#include <algorithm>
#include <cassert>

#include "AgoraAppIdSetting.h"
#include "AgoraDeviceRecord.h"
#include "AgoraRtcKit/AgoraRtcDefaultRenderer.h"
#include "Foundation/Log.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"
#include "PPApiRTCInstanceInterface.h"
#include "dispatch/dispatch.h"

namespace {

// Only a starting reserve; the vector grows past it when more sinkers are made.
constexpr size_t kInitialSinkerCapacity = 6;
constexpr const char* kParameters = R"({"che.audio.use.vpio": true})";
constexpr int64_t kVolumeIndicationIntervalMs = 250;
constexpr int64_t kVolumeIndicationSmooth = 3;
// Worked case: a device at 80 is raised to 125, one at 200 keeps 200.
constexpr int kLowestDefaultDeviceVolume = 125;
// Only the value 1 counts: isTeacher 2 previews at 120 lines like any non-teacher.
constexpr uint8_t kTeacherFlag = 1;
// changeRole acts only on these two values; any other role changes nothing and still answers
// kPPApiRTCOk.
constexpr int kBroadcasterRole = 1;
constexpr int kAudienceRole = 2;
// networkQuality forwards only reports whose uid is this value.
constexpr uint64_t kLocalUserId = 0;

// Every kit warning and error goes to the page with this same description; only the code and
// condition differ.
constexpr const char* kEngineReportDescription = "please look up the agora's document.";

struct ProfileBySize {
  int size;
  AgoraVideoProfile profile;
};
// setVideoProfile matches sizes exactly: 360 matches no entry and leaves the profile as it was.
constexpr ProfileBySize kProfiles[] = {
    {120, AgoraVideoProfileLandscape120P},
    {240, AgoraVideoProfileLandscape240P},
    {480, AgoraVideoProfileLandscape480P},
};

// Teachers preview at 240 lines, everyone else at 120.
AgoraVideoProfile PreviewProfile(uint8_t isTeacher) {
  return isTeacher == kTeacherFlag ? AgoraVideoProfileLandscape240P : AgoraVideoProfileLandscape120P;
}

// An unknown kind is still passed to the kit, as the unknown device type.
AgoraMediaDeviceType DeviceTypeForKind(int kind) {
  switch (kind) {
    case kPPApiRTCDeviceCamera: return AgoraMediaDeviceTypeVideoCapture;
    case kPPApiRTCDeviceMicrophone: return AgoraMediaDeviceTypeAudioRecording;
    case kPPApiRTCDeviceSpeaker: return AgoraMediaDeviceTypeAudioPlayout;
    default: return AgoraMediaDeviceTypeUnknown;
  }
}

// A null key becomes no token at all, not an empty one.
std::optional<std::string> OptionalText(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// The kit's user ids are 64-bit; the engine element's are their low 32 bits.
uint32_t ElementUserId(uint64_t uid) { return static_cast<uint32_t>(uid); }

// Everything the adapter does runs on the Pepper main thread.
void CheckMainThread() { assert(ns::RunLoop::isMainThread()); }

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and teardown

bool VideoEngineAgora::initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) {
  CheckMainThread();
  // Stored before the kit is configured, so a failure in EnableVolumeIndication or EnableVideo can
  // already reach the page.
  _pRTCInstance = rtcInstance;
  _videoSinkers.clear();
  _videoSinkers.reserve(kInitialSinkerCapacity);
  _agoraKit = AgoraRtcEngineKit::sharedEngineWithAppId(AgoraAppIdSetting::Read(), weak_from_this().lock());
  // Set-up still succeeds without a kit; the operations below then fail or do nothing, since each
  // checks _agoraKit.
  if (!_agoraKit) return true;
  // Queued after the kit is fetched and before it is configured: messages queued before this point
  // come out first and are dropped, while those raised by the configuration below come out after
  // the flag is set and are taken.
  CatchUpWithKit();
  _agoraKit->setChannelProfile(AgoraChannelProfileLiveBroadcasting);
  _agoraKit->enableDualStreamMode(false);
  _agoraKit->setParameters(kParameters);
  initSpeakerDefaultState();
  initMicphoneDefaultState();
  EnableVolumeIndication();
  EnableVideo();
  return true;
}

void VideoEngineAgora::initSpeakerDefaultState() { ApplyDefaultVolume(AgoraMediaDeviceTypeAudioPlayout); }

void VideoEngineAgora::initMicphoneDefaultState() { ApplyDefaultVolume(AgoraMediaDeviceTypeAudioRecording); }

// A device below the lowest default is raised to it; louder ones keep their
// volume.
void VideoEngineAgora::ApplyDefaultVolume(AgoraMediaDeviceType type) {
  // Returns when no kit was obtained, so the device switches can call it safely.
  if (!_agoraKit) return;
  const int volume = _agoraKit->getDeviceVolume(type);
  // Reads the current volume first so a louder setting is kept.
  _agoraKit->setDeviceVolume(type, std::max(volume, kLowestDefaultDeviceVolume));
}

// Assumes a kit: only initWithRTCInstance calls it, after its null check.
void VideoEngineAgora::EnableVolumeIndication() {
  const int result = _agoraKit->enableAudioVolumeIndication(kVolumeIndicationIntervalMs, kVolumeIndicationSmooth);
  // A failure is posted only when an element is attached; the result is logged either way.
  if (result != 0 && _pRTCInstance) {
    _pRTCInstance->PostErrorMessage(result, "enableAudioVolume", "enable audio volume failed.");
  }
  ns::Log("enableAudioVolumeIndication: %d", result);
}

void VideoEngineAgora::EnableVideo() {
  const int result = _agoraKit->enableVideo();
  if (result != 0 && _pRTCInstance) _pRTCInstance->PostErrorMessage(result, "enableVideo", "enable video failed.");
  ns::Log("enableVideo: %d", result);
}

void VideoEngineAgora::CatchUpWithKit() {
  // Captures a weak reference, so an adapter destroyed before the block runs is never touched.
  dispatch::get_main_queue()->async([weak = weak_from_this()] {
    if (std::shared_ptr<VideoEngineAgora> self = weak.lock()) self->_kitCaughtUp = true;
  });
}

bool VideoEngineAgora::TakesKitMessages() const {
  CheckMainThread();
  return _kitCaughtUp;
}

// Only stops delegate messages; the kit keeps its preview and channel until the destructor hands
// it back.
void VideoEngineAgora::onDestroy() {
  CheckMainThread();
  DetachFromKit();
}

VideoEngineAgora::~VideoEngineAgora() {
  if (!_agoraKit) return;
  // Detached first, so messages raised by stopping the preview and leaving the channel cannot
  // reach this adapter.
  DetachFromKit();
  HandBackKit();
  _agoraKit.reset();
}

// The kit is the process's and serves the next engine element too, whose
// page starts with the camera off, unmuted and watching no one.
void VideoEngineAgora::HandBackKit() {
  _agoraKit->stopPreview();
  _agoraKit->setupLocalVideo(nullptr);
  SetLocalRenderer(nullptr);
  // Clears the renderer of each user ever given one, including the viewless ones left by
  // destoryVideoSinker.
  for (const uint64_t uid : _remoteViewUsers) _agoraKit->setRemoteVideoRenderer(nullptr, uid);
  _remoteViewUsers.clear();
  _agoraKit->muteLocalAudioStream(false);
  _agoraKit->leaveChannel(nullptr);
}

// Keeps _localRenderer in step with the kit, so destoryVideoSinker can tell whether a sinker holds
// the camera.
void VideoEngineAgora::SetLocalRenderer(const SinkerRef& sinker) {
  _agoraKit->setLocalVideoRenderer(sinker);
  _localRenderer = sinker;
}

void VideoEngineAgora::SetRemoteRenderer(const std::shared_ptr<AgoraVideoSinkProtocol>& renderer, uint64_t uid) {
  _agoraKit->setRemoteVideoRenderer(renderer, uid);
  // Recorded even for viewless renderers; a user given several renderers is recorded once.
  _remoteViewUsers.insert(uid);
}

void VideoEngineAgora::DetachFromKit() {
  if (!_agoraKit) return;
  // Compared by owner: in teardown this adapter can no longer be locked,
  // yet the kit's weak reference still names it. A later adapter that the
  // kit now serves keeps its messages.
  const std::weak_ptr<AgoraRtcEngineDelegate> current = _agoraKit->delegate();
  const std::weak_ptr<AgoraRtcEngineDelegate> self = weak_from_this();
  // Neither owner ordering before the other means both share one control block, which still holds
  // after the adapter has expired.
  const bool points_here = !current.owner_before(self) && !self.owner_before(current);
  if (points_here) _agoraKit->setDelegate(std::weak_ptr<AgoraRtcEngineDelegate>());
}

// ---------------------------------------------------------------------------
// Preview, role and channel

int VideoEngineAgora::test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) {
  CheckMainThread();
  // Unlike startPreview, selects no devices, leaves audio as it is and accepts an unknown sinker,
  // broadcasting with no local renderer then.
  if (!_agoraKit) return kPPApiRTCPreviewFailed;
  if (isGuest) return StartAsGuest();
  return StartBroadcasting(isTeacher, FindSinker(sinker));
}

int VideoEngineAgora::startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest,
                                   const char* cameraDeviceId, const char* microphoneDeviceId,
                                   const char* speakerDeviceId) {
  CheckMainThread();
  const SinkerRef local = FindSinker(sinker);
  // A known sinker is required even for guests.
  if (!local || !_agoraKit) return kPPApiRTCPreviewFailed;
  // The speaker is chosen before the guest branch because guests still hear; a failed selection is
  // not reported.
  if (speakerDeviceId) setSpeakerDevice(std::string(speakerDeviceId));
  _agoraKit->enableAudio();
  if (isGuest) return StartAsGuest();
  // Camera and microphone matter only to broadcasters, so guests return before these.
  if (cameraDeviceId) setCameraDevice(std::string(cameraDeviceId));
  if (microphoneDeviceId) setMicrophoneDevice(std::string(microphoneDeviceId));
  return StartBroadcasting(isTeacher, local);
}

// A guest hears the channel and sends nothing.
int VideoEngineAgora::StartAsGuest() {
  _agoraKit->disableVideo();
  _agoraKit->setClientRole(AgoraClientRoleAudience);
  return kPPApiRTCOk;
}

int VideoEngineAgora::StartBroadcasting(uint8_t isTeacher, const SinkerRef& local) {
  _agoraKit->setClientRole(AgoraClientRoleBroadcaster);
  _agoraKit->setVideoProfile(PreviewProfile(isTeacher), false);
  _agoraKit->enableVideo();
  SetLocalRenderer(local);
  // The answer is the kit's own result for starting the preview.
  return _agoraKit->startPreview();
}

int VideoEngineAgora::changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool) {
  CheckMainThread();
  const SinkerRef local = FindSinker(sinker);
  // A sinker is needed only to become a broadcaster; leaving for the audience works without one.
  if (!_agoraKit || (!local && roleType == kBroadcasterRole)) return kPPApiRTCBadArgument;
  if (roleType == kAudienceRole) {
    _agoraKit->setClientRole(AgoraClientRoleAudience);
    _agoraKit->stopPreview();
    SetLocalRenderer(nullptr);
    _agoraKit->disableVideo();
  } else if (roleType == kBroadcasterRole) {
    // With enbleVideo 0 only the role changes and the camera is left as it was.
    if (enbleVideo != 0) {
      // Always 120 lines here, whatever PreviewProfile would pick for a teacher.
      _agoraKit->setVideoProfile(AgoraVideoProfileLandscape120P, false);
      _agoraKit->enableVideo();
      SetLocalRenderer(local);
      _agoraKit->startPreview();
    }
    _agoraKit->setClientRole(AgoraClientRoleBroadcaster);
  }
  return kPPApiRTCOk;
}

int VideoEngineAgora::startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char*) {
  CheckMainThread();
  const SinkerRef remote = FindSinker(sinker);
  // User id 0 is refused; the stream mark argument is not used.
  if (uId == 0 || !remote || !_agoraKit) return kPPApiRTCPreviewFailed;
  SetRemoteRenderer(remote, uId);
  return kPPApiRTCOk;
}

int VideoEngineAgora::joinChannel(const char* pCId, const char* pCKey, uint32_t uId) {
  CheckMainThread();
  // The answer is the kit's result when the arguments pass.
  if (!pCId || !_agoraKit) return kPPApiRTCBadArgument;
  // With no join block the kit reports the join to the delegate.
  return _agoraKit->joinChannelByToken(OptionalText(pCKey), pCId, std::nullopt, uId, nullptr);
}

int VideoEngineAgora::muteLocalAudioStream(uint8_t mute) {
  CheckMainThread();
  // Without a kit muting is a no-op that still reports success.
  return _agoraKit ? _agoraKit->muteLocalAudioStream(mute != 0) : kPPApiRTCOk;
}

void VideoEngineAgora::leaveChannel() {
  CheckMainThread();
  if (_agoraKit) _agoraKit->leaveChannel(nullptr);
}

void VideoEngineAgora::setVideoProfile(int size) {
  CheckMainThread();
  if (!_agoraKit) return;
  for (const ProfileBySize& entry : kProfiles) {
    if (entry.size == size) _agoraKit->setVideoProfile(entry.profile, false);
  }
}

// ---------------------------------------------------------------------------
// Devices

std::optional<PPApiRTCDeviceList> VideoEngineAgora::enumerateDevices(int kind) {
  CheckMainThread();
  if (!_agoraKit) return std::nullopt;
  PPApiRTCDeviceList list;
  for (AgoraRtcDeviceInfo& info : _agoraKit->enumerateDevices(DeviceTypeForKind(kind))) {
    // Each device's details are moved into its record, not copied.
    list.push_back(std::make_shared<AgoraDeviceRecord>(std::move(info)));
  }
  return list;
}

int VideoEngineAgora::SelectDevice(AgoraMediaDeviceType type, const std::optional<std::string>& deviceId) {
  // No device id, or no kit, is a bad argument; otherwise the kit's own result.
  if (!deviceId || !_agoraKit) return kPPApiRTCBadArgument;
  return _agoraKit->setDevice(type, *deviceId);
}

int VideoEngineAgora::setCameraDevice(const std::optional<std::string>& deviceId) {
  CheckMainThread();
  return SelectDevice(AgoraMediaDeviceTypeVideoCapture, deviceId);
}

int VideoEngineAgora::setMicrophoneDevice(const std::optional<std::string>& deviceId) {
  CheckMainThread();
  const int result = SelectDevice(AgoraMediaDeviceTypeAudioRecording, deviceId);
  if (result != 0) return result;
  // The new microphone may be quieter than the floor, so it is applied again, but only after a
  // successful switch.
  initMicphoneDefaultState();
  return kPPApiRTCOk;
}

int VideoEngineAgora::setSpeakerDevice(const std::optional<std::string>& deviceId) {
  CheckMainThread();
  const int result = SelectDevice(AgoraMediaDeviceTypeAudioPlayout, deviceId);
  if (result != 0) return result;
  initSpeakerDefaultState();
  return kPPApiRTCOk;
}

// ---------------------------------------------------------------------------
// Sinkers

PPApiRTCVideoSinker* VideoEngineAgora::createVideoSinker(uint32_t uId, const char* stream) {
  CheckMainThread();
  // A null stream becomes an empty mark.
  auto sinker = std::make_shared<AgoraVideoSinker>(uId, stream ? stream : "");
  _videoSinkers.push_back(sinker);
  // The raw handle stays valid while _videoSinkers holds the sinker, that is until
  // destoryVideoSinker or the adapter goes.
  return sinker.get();
}

VideoEngineAgora::SinkerRef VideoEngineAgora::FindSinker(PPApiRTCVideoSinker* handle) const {
  if (!handle) return nullptr;
  auto found = std::find_if(_videoSinkers.begin(), _videoSinkers.end(), [handle](const SinkerRef& sinker) {
    // Handles are compared by address; a handle this adapter did not make finds nothing.
    return static_cast<PPApiRTCVideoSinker*>(sinker.get()) == handle;
  });
  return found == _videoSinkers.end() ? nullptr : *found;
}

void VideoEngineAgora::destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t) {
  CheckMainThread();
  const SinkerRef doomed = FindSinker(sinker);
  if (!doomed) return;
  // No frame reaches an element from here on, whoever still renders.
  doomed->setRTCVideoInstance(nullptr);
  if (_agoraKit) {
    // The camera goes with the sinker it draws into, whichever command
    // started it; another view of the same user is only a view.
    if (doomed == _localRenderer) {
      _agoraKit->stopPreview();
      SetLocalRenderer(nullptr);
      _agoraKit->disableVideo();
    } else {
      // The user's stream goes to a renderer with no view, so the kit lets
      // go of this one.
      auto viewless = std::make_shared<AgoraRtcDefaultRenderer>(nullptr, AgoraVideoRenderModeHidden);
      // SetRemoteRenderer also records this user, so teardown clears the viewless renderer too.
      SetRemoteRenderer(viewless, doomed->getSinkerUID());
    }
  }
  // The find cannot miss, since FindSinker found this sinker above; the kit may still hold its own
  // reference.
  _videoSinkers.erase(std::find(_videoSinkers.begin(), _videoSinkers.end(), doomed));
}

void VideoEngineAgora::videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance,
                                                    PPApiRTCVideoSinker* sinker) {
  CheckMainThread();
  if (const SinkerRef bound = FindSinker(sinker)) bound->setRTCVideoInstance(videoInstance);
}

uint32_t VideoEngineAgora::videoSinkerGetUId(PPApiRTCVideoSinker* sinker) {
  const SinkerRef found = FindSinker(sinker);
  // An unknown handle answers kPPApiRTCNoSinkerUId.
  return found ? found->getSinkerUID() : kPPApiRTCNoSinkerUId;
}

const char* VideoEngineAgora::videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) {
  const SinkerRef found = FindSinker(sinker);
  // The text belongs to the sinker and lives only as long as it does.
  return found ? found->getSinkerStreamMark() : nullptr;
}

// ---------------------------------------------------------------------------
// Delegate messages

void VideoEngineAgora::didOccurWarning(AgoraRtcEngineKit*, AgoraWarningCode warningCode) {
  if (!TakesKitMessages()) return;
  PostEngineReport(warningCode, "agoraOccurWarning", "didOccurWarning");
}

void VideoEngineAgora::didOccurError(AgoraRtcEngineKit*, AgoraErrorCode errorCode) {
  if (!TakesKitMessages()) return;
  PostEngineReport(errorCode, "agoraOccurError", "didOccurError");
}

void VideoEngineAgora::PostEngineReport(int64_t code, const char* condition, const char* message) {
  // The code is narrowed to int for the page and logged in full.
  if (_pRTCInstance) _pRTCInstance->PostErrorMessage(static_cast<int>(code), condition, kEngineReportDescription);
  ns::Log("Error: %s %ld", message, static_cast<long>(code));
}

void VideoEngineAgora::didJoinChannel(AgoraRtcEngineKit*, const std::string& channel, uint64_t uid, int64_t) {
  if (!TakesKitMessages()) return;
  // An empty channel is the kit saying it has none.
  if (channel.empty()) return;
  ns::Log("Info: (Local) user %lu joined channel %s", static_cast<unsigned long>(uid), channel.c_str());
  // The page sees only the low 32 bits of the kit's id.
  if (_pRTCInstance) _pRTCInstance->NotifyDidJoinChannel(channel, ElementUserId(uid));
}

void VideoEngineAgora::didJoinedOfUid(AgoraRtcEngineKit*, uint64_t uid, int64_t) {
  if (!TakesKitMessages()) return;
  ns::Log("Info: (Remote) user %lu joined channel", static_cast<unsigned long>(uid));
  // Remote joins carry an empty stream mark and false.
  if (_pRTCInstance) _pRTCInstance->NotifyRemoteUserJoined(ElementUserId(uid), "", false);
}

void VideoEngineAgora::didOfflineOfUid(AgoraRtcEngineKit*, uint64_t uid, AgoraUserOfflineReason) {
  if (!TakesKitMessages()) return;
  ns::Log("Info: (Remote) user %lu leaved channel", static_cast<unsigned long>(uid));
  if (_pRTCInstance) _pRTCInstance->NotifyRemoteUserLeaved(ElementUserId(uid), "");
}

void VideoEngineAgora::reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit*,
                                                             const std::vector<AgoraRtcAudioVolumeInfo>& speakers,
                                                             int64_t) {
  if (!TakesKitMessages()) return;
  if (_pRTCInstance) _pRTCInstance->NotifyVolumesChanged(VolumesText(speakers));
}

void VideoEngineAgora::networkQuality(AgoraRtcEngineKit*, uint64_t uid, AgoraNetworkQuality txQuality,
                                      AgoraNetworkQuality) {
  if (!TakesKitMessages()) return;
  // The receive quality is ignored; only the send quality of the local user reaches the page.
  if (uid != kLocalUserId || !_pRTCInstance) return;
  _pRTCInstance->NotifyNetworkQuality(static_cast<int>(txQuality));
}

void VideoEngineAgora::reportRtcStats(AgoraRtcEngineKit*, const AgoraChannelStats& stats) {
  if (!TakesKitMessages()) return;
  if (_pRTCInstance) _pRTCInstance->NotifyRtcStats(StatsText(stats));
}

void VideoEngineAgora::rtcEngineConnectionDidInterrupted(AgoraRtcEngineKit*) {
  if (!TakesKitMessages()) return;
  if (_pRTCInstance) _pRTCInstance->NotifyConnectionDidInterrupted();
}

void VideoEngineAgora::rtcEngineConnectionDidLost(AgoraRtcEngineKit*) {
  if (!TakesKitMessages()) return;
  if (_pRTCInstance) _pRTCInstance->NotifyConnectionDidLost();
}

void VideoEngineAgora::rtcEngineConnectionDidBanned(AgoraRtcEngineKit*) {
  if (!TakesKitMessages()) return;
  if (_pRTCInstance) _pRTCInstance->NotifyConnectionDidBanned();
}

// No speakers give an empty "volumes" array, still posted.
std::string VideoEngineAgora::VolumesText(const std::vector<AgoraRtcAudioVolumeInfo>& speakers) {
  ns::Value volumes = ns::Value::Array();
  for (const AgoraRtcAudioVolumeInfo& speaker : speakers) {
    ns::Value entry = ns::Value::Dictionary();
    entry.set("uid", ns::Value::Number(speaker.uid));
    entry.set("volume", ns::Value::Number(speaker.volume));
    volumes.append(std::move(entry));
  }
  ns::Value text = ns::Value::Dictionary();
  text.set("notify", ns::Value::String("volumesChanged"));
  text.set("volumes", std::move(volumes));
  return text.JSONString();
}

std::string VideoEngineAgora::StatsText(const AgoraChannelStats& stats) {
  ns::Value inner = ns::Value::Dictionary();
  // The kit's "KBitrate" fields are posted under keys spelt "KBitRate".
  inner.set("rxAudioKBitRate", ns::Value::Number(stats.rxAudioKBitrate));
  inner.set("txAudioKBitRate", ns::Value::Number(stats.txAudioKBitrate));
  inner.set("rxVideoKBitRate", ns::Value::Number(stats.rxVideoKBitrate));
  inner.set("txVideoKBitRate", ns::Value::Number(stats.txVideoKBitrate));
  inner.set("userCount", ns::Value::Number(stats.userCount));
  inner.set("cpuTotalUsage", ns::Value::Number(stats.cpuTotalUsage));
  ns::Value text = ns::Value::Dictionary();
  text.set("notify", ns::Value::String("rtcStats"));
  text.set("rtcStats", std::move(inner));
  return text.JSONString();
}
