/*
 * Builds the page's engine element: the constructor gets an adapter from the factory, hands it and
 * this element to the shared device manager, starts a self-rescheduling run-loop pump and
 * announces the load; the destructor undoes this, destroying every tracked sinker before the
 * adapter is told to stop. Page messages come into HandleMessage, are logged with the channel key
 * masked, and are routed by their "command" text to the HandleCmd methods defined in the two
 * command files. The adapter makes the sinkers, but their handles are tracked here in
 * video_sinkers_, and the bind and unbind methods find them by user id and stream mark. Event
 * methods build JSON texts and post them to the page through PostText.
 */
#include "PPApiRTCInstance.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Foundation/NotificationCenter.h"
#include "PPApiMessageKeys.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCEngineFactory.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoInstance.h"
#include "PPApiVarConversion.h"
#include "QxJsonText.h"
#include "ppapi/cpp/module.h"

namespace {

// Each pump step schedules the next before it runs its pass, so passes of the run loop repeat at
// about this interval.
constexpr int32_t kPumpPeriodMs = 200;
// Posted once, from the constructor, on the distributed notification center.
constexpr const char* kLoadedNotification = "PPApiLoaded";
// The channel's credential never reaches a log: the log shows only that it
// was given.
constexpr const char* kChannelKeyKey = "cKey";
// Replaces the value only when the logged dictionary has this key; every other entry is logged as
// it came.
constexpr const char* kChannelKeyLogText = "<hidden>";

}  // namespace

PPApiRTCInstance::PPApiRTCInstance(PP_Instance instance, PPApiRTCModule* module, int engineType)
    : pp::Instance(instance), module_(module), callback_factory_(this) {
  // Made first so that the device manager gets the live adapter. When set-up fails this is null,
  // and HandleMessage then answers every dictionary message with -1002.
  rtc_engine_ = PPApiRTCEngineFactory::createRTCEngineWithRTCInstance(this, static_cast<int64_t>(engineType));
  PPApiRTCDeviceManager& devices = PPApiRTCDeviceManager::sharedInstance();
  devices.setRTCInstance(this);
  devices.setRTCEngine(rtc_engine_);
  // Stays 0 until a local preview succeeds; binding rejects user id 0, so 0 never marks a bound
  // local user.
  local_uid_ = 0;
  // Runs the first pump step at once; the argument is ignored, and this step queues all the later
  // ones.
  StartOSMainMessageLoop(0);
  // Posted last, so listeners hear of the load only after the adapter and the device manager are
  // wired.
  ns::DistributedNotificationCenter::defaultCenter().postNotificationName(kLoadedNotification, std::string(),
                                                                          std::nullopt, true);
}

// Order matters: sinkers are destroyed while the adapter still exists, onDestroy stops its
// callbacks before the reference is dropped, and only then is the device manager cleared and its
// monitoring stopped.
PPApiRTCInstance::~PPApiRTCInstance() {
  if (rtc_engine_) {
    for (PPApiRTCVideoSinker* sinker : video_sinkers_) rtc_engine_->destoryVideoSinker(sinker, local_uid_);
  }
  video_sinkers_.clear();
  if (rtc_engine_) {
    rtc_engine_->onDestroy();
    rtc_engine_.reset();
  }
  // The device manager is shared and outlives the element; clearing both pointers leaves it
  // holding nothing from this element.
  PPApiRTCDeviceManager& devices = PPApiRTCDeviceManager::sharedInstance();
  devices.setRTCInstance(nullptr);
  devices.setRTCEngine(nullptr);
  devices.stopMonitoring();
}

// Scheduling comes before the pass, so a long pass still leaves the next step queued; the callback
// runs on the main thread after kPumpPeriodMs.
void PPApiRTCInstance::StartOSMainMessageLoop(int32_t) {
  pp::Module::Get()->core()->CallOnMainThread(
      kPumpPeriodMs, callback_factory_.NewCallback(&PPApiRTCInstance::StartOSMainMessageLoop), 0);
  PPApiRTCEngineFactory::doOSMainRunLoop();
}

// ---------------------------------------------------------------------------
// Page messages

void PPApiRTCInstance::HandleMessage(const pp::Var& message) {
  // Checked before the adapter, so a non-dictionary gets -1001 even when there is no adapter;
  // neither case is logged.
  if (!message.is_dictionary()) {
    PostErrorMessage(-1001, "handleMessage", "argument is not a dictionary.");
    return;
  }
  if (!rtc_engine_) {
    PostErrorMessage(-1002, "handleMessage", "rtc engine not been initialized.");
    return;
  }
  const pp::VarDictionary dictionary(message);
  // Every dictionary is logged before dispatch, whether its command is known or not.
  LogPageMessage(dictionary);

  using Handler = void (*)(PPApiRTCInstance*, const pp::VarDictionary&);
  // Built once, on the first message; the keys view string literals, so they stay valid.
  // "joinChannel" and "joinChannelSilent" run the same handler.
  static const std::unordered_map<std::string_view, Handler> kHandlers = {
      {"preview", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdPreview(m); }},
      {"previewRemote", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdRemotePreview(m); }},
      {"joinChannel", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdJoinChannel(m); }},
      {"joinChannelSilent", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdJoinChannel(m); }},
      {"muteLocalAudioStream",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdMuteLocalAudioStream(m); }},
      {"deviceChanged", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdDeviceChanged(m); }},
      {"leaveChannel", [](PPApiRTCInstance* self, const pp::VarDictionary&) { self->HandleCmdLeaveChannel(); }},
      {"setVideoProfile", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetVideoProfile(m); }},
      {"changeRole", [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdChangeRole(m); }},
      {"getDeviceList", [](PPApiRTCInstance* self, const pp::VarDictionary&) { self->HandleCmdGetDeviceList(); }},
      {"msg-w2n-set-microphone-volume",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetMicrophoneVolume(m); }},
      {"msg-w2n-set-speaker-volume",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetSpeakerVolume(m); }},
      {"msg_w2n_set_video_enable",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetVideoEnable(m); }},
      {"msg_w2n_network_protocol_set",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetTransportType(m); }},
      {"msg_w2n_network_line_set",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetNetworkLine(m); }},
      {"msg_w2n_comfirm_stopRecStream",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdConfirmStopRecStream(m); }},
      {"msg_w2n_set_recConfig",
       [](PPApiRTCInstance* self, const pp::VarDictionary& m) { self->HandleCmdSetRecStreamConfig(m); }},
  };
  const std::string command = MessageText(dictionary, "command");
  auto found = kHandlers.find(command);
  // A command with no entry in the table is dropped without any reply.
  if (found != kHandlers.end()) found->second(this, dictionary);
}

void PPApiRTCInstance::LogPageMessage(const pp::VarDictionary& message) {
  std::optional<ns::Value> log_form = VarDictionaryToNSDictionary(message);
  if (!log_form) {
    // A failed conversion still leaves a log entry, with no text.
    rtc_engine_->writeLog(std::nullopt);
    return;
  }
  // Only the top-level "cKey" entry is masked: {"command":"joinChannel","cKey":"abc"} is logged
  // with "cKey" as "<hidden>".
  if (log_form->has(kChannelKeyKey)) log_form->set(kChannelKeyKey, ns::Value::String(kChannelKeyLogText));
  rtc_engine_->writeLog(log_form->description());
}

// ---------------------------------------------------------------------------
// Sinkers and video elements

PPApiRTCVideoSinker* PPApiRTCInstance::FindVideoSinker(uint32_t uid, const char* streamMark) {
  // A null mark matches nothing, so callers get null rather than a sinker for the user id alone.
  if (!rtc_engine_ || !streamMark) return nullptr;
  // Linear scan in creation order, so when two sinkers share a pair the oldest wins; sinkers whose
  // mark is null are skipped.
  for (PPApiRTCVideoSinker* sinker : video_sinkers_) {
    if (rtc_engine_->videoSinkerGetUId(sinker) != uid) continue;
    const char* mark = rtc_engine_->videoSinkerGetStreamMark(sinker);
    if (mark && std::strcmp(mark, streamMark) == 0) return sinker;
  }
  return nullptr;
}

void PPApiRTCInstance::RemoveVideoSinker(PPApiRTCVideoSinker* sinker) {
  // Removes only the first occurrence; a handle that is not in the list is ignored.
  auto found = std::find(video_sinkers_.begin(), video_sinkers_.end(), sinker);
  if (found != video_sinkers_.end()) video_sinkers_.erase(found);
}

int32_t PPApiRTCInstance::BindVideoInstanceToVideoSinker(uint32_t uid, const char* streamMark,
                                                         PPApiRTCVideoInstance* video) {
  // The checks run in order and the first that fails picks the code: user id 0 with a null element
  // gives -1.
  if (uid == 0 || !video) return -1;
  if (video->GetUId() != uid) return -2;
  PPApiRTCVideoSinker* sinker = FindVideoSinker(uid, streamMark);
  if (!sinker) return -3;
  // Only the local user's video is set to mirror; remote elements are left as they are.
  if (uid == local_uid_) video->setIsMirror(true);
  rtc_engine_->videoSinkerBindVideoInstance(video, sinker);
  return 0;
}

int32_t PPApiRTCInstance::UnBindVideoInstanceFromVideoSinker(uint32_t uid, const char* streamMark,
                                                             PPApiRTCVideoInstance*) {
  // The element argument is not used; the sinker is found from the pair alone.
  PPApiRTCVideoSinker* sinker = FindVideoSinker(uid, streamMark);
  if (!sinker) return -1;
  // Unbinding before destroying means no frame reaches the element while the sinker goes away.
  rtc_engine_->videoSinkerBindVideoInstance(nullptr, sinker);
  rtc_engine_->destoryVideoSinker(sinker, local_uid_);
  // Dropped from the list after destruction so that neither a later lookup nor the destructor
  // touches the destroyed handle.
  RemoveVideoSinker(sinker);
  return 0;
}

// ---------------------------------------------------------------------------
// Events

void PPApiRTCInstance::PostText(std::string text) { PostMessage(pp::Var(text)); }

// Texts made by the engine are posted unchanged, as in the volume and statistics events below.
void PPApiRTCInstance::NotifyMesaage(std::string_view text) { PostText(std::string(text)); }

void PPApiRTCInstance::NotifyDidJoinChannel(std::string_view, uint32_t uId) {
  // The user id goes out as a signed 32-bit number: 4294967295 reaches the page as -1.
  PostText(QxJsonText().Add("notify", "didJoinChannel").Add("uId", static_cast<int32_t>(uId)).Finish());
}

void PPApiRTCInstance::NotifyRemoteUserJoined(uint32_t uId, std::string_view streamMark, bool mute) {
  PostText(QxJsonText()
               .Add("notify", "remoteUserJoined")
               .Add("uId", static_cast<int32_t>(uId))
               .Add("streamMark", streamMark)
               .Add("mute", mute ? 1 : 0)
               .Finish());
}

void PPApiRTCInstance::NotifyRemoteUserLeaved(uint32_t uId, std::string_view streamMark) {
  PostText(QxJsonText()
               .Add("notify", "remoteUserLeaved")
               .Add("uId", static_cast<int32_t>(uId))
               .Add("streamMark", streamMark)
               .Finish());
}

void PPApiRTCInstance::NotifyVolumesChanged(std::string_view text) { PostText(std::string(text)); }

void PPApiRTCInstance::NotifyNetworkQuality(int quality) {
  // The quality number is passed through as the engine gave it.
  PostText(QxJsonText().Add("notify", "networkQuality").Add("networkQuality", quality).Finish());
}

void PPApiRTCInstance::NotifyRtcStats(std::string_view text) { PostText(std::string(text)); }

void PPApiRTCInstance::NotifyConnectionDidInterrupted() {
  PostText(QxJsonText().Add("notify", "connectionDidInterrupted").Finish());
}

void PPApiRTCInstance::NotifyConnectionDidLost() { PostText(QxJsonText().Add("notify", "connectionDidLost").Finish()); }

void PPApiRTCInstance::NotifyConnectionDidBanned() {
  PostText(QxJsonText().Add("notify", "connectionDidBanned").Finish());
}

// Every error shares "notify":"error", which sets it apart from command replies, whose key is
// "command".
void PPApiRTCInstance::PostErrorMessage(int code, std::string_view condition, std::string_view description) {
  PostText(QxJsonText()
               .Add("notify", "error")
               .Add("condition", condition)
               .Add("errCode", code)
               .Add("errDesc", description)
               .Finish());
}
