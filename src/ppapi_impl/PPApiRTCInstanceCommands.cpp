// The engine element's commands for preview, channel and role.

#include <cstdio>
#include <string>

#include "PPApiMessageKeys.h"
#include "PPApiRTCInstance.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoInstance.h"
#include "QxJsonText.h"
#include "QxStreamMark.h"

namespace {

// Kind values for HandleCmdPreviewInternal; anything other than kLocalPreview takes the remote
// branch.
constexpr int kLocalPreview = 1;
constexpr int kRemotePreview = 2;
// Only this role may create a missing camera sinker in changeRole, and only this role passes
// enableVideo on to the adapter.
constexpr int kBroadcasterRole = 1;

constexpr int kUidIsZero = -10000;
constexpr int kNoVideoSinker = -10001;
constexpr int kBadChannelId = -20000;

// Success replies always carry status 0; failures go through PostErrorMessage instead.
std::string Reply(const char* command, const char* message) {
  return QxJsonText().Add("command", command).Add("status", 0).Add("message", message).Finish();
}

// A non-empty device id under key; otherwise nullopt, after the line that
// says which id was not usable.
std::optional<std::string> DeviceId(const pp::VarDictionary& message, const char* key) {
  std::optional<std::string> id = MessageDeviceId(message, key);
  // An id that is present but empty is treated like a missing one and gives nullopt.
  if (id && !id->empty()) return id;
  std::printf("Invalid %s.\n", key);
  return std::nullopt;
}

// The pointer is lent from the optional, so it is valid only while that optional lives; in the
// preview branch the three optionals outlive the startPreview call.
const char* OrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

void PPApiRTCInstance::HandleCmdPreview(const pp::VarDictionary& message) {
  // A failure has already posted its error, so only success gets a reply here.
  if (HandleCmdPreviewInternal(kLocalPreview, message) == 0) {
    PostText(Reply("preview", "Start preview successfully."));
  }
}

void PPApiRTCInstance::HandleCmdRemotePreview(const pp::VarDictionary& message) {
  if (HandleCmdPreviewInternal(kRemotePreview, message) == 0) {
    PostText(Reply("previewRemote", "Start remote preview successfully."));
  }
}

int PPApiRTCInstance::HandleCmdPreviewInternal(int kind, const pp::VarDictionary& message) {
  const char* command = kind == kLocalPreview ? "preview" : "previewRemote";
  // This command reads "uid" in lower case, while joinChannel reads "uId".
  const uint32_t uid = static_cast<uint32_t>(MessageInt(message, "uid"));
  if (uid == 0) {
    PostErrorMessage(kUidIsZero, command, "uid is zero!");
    return -1;
  }
  // Local preview always uses the camera mark and ignores the message's streamMark; remote preview
  // cuts the given mark with QxCutStreamMark.
  const std::string mark(kind == kLocalPreview ? std::string_view(kQxCameraStreamMark)
                                               : QxCutStreamMark(MessageText(message, "streamMark")));

  // A sinker already made for the pair is used again, so repeating a preview does not add sinkers.
  PPApiRTCVideoSinker* sinker = FindVideoSinker(uid, mark.c_str());
  const bool made_here = !sinker;
  if (made_here) {
    sinker = rtc_engine_->createVideoSinker(uid, mark.c_str());
    // A null sinker is not tracked.
    if (sinker) video_sinkers_.push_back(sinker);
  }

  if (kind == kLocalPreview) {
    std::printf("preview local uid: %d\n", static_cast<int32_t>(uid));
    // Only the low byte is kept: 257 becomes 1.
    const uint8_t is_teacher = static_cast<uint8_t>(MessageInt(message, "isTeacher") & 0xFF);
    const uint8_t is_guest = static_cast<uint8_t>(MessageInt(message, "isGuest") & 0xFF);
    const std::optional<std::string> camera = DeviceId(message, "cameraDeviceId");
    const std::optional<std::string> microphone = DeviceId(message, "microphoneDeviceId");
    const std::optional<std::string> speaker = DeviceId(message, "speakerDeviceId");
    const int result =
        rtc_engine_->startPreview(sinker, is_teacher, is_guest, OrNull(camera), OrNull(microphone), OrNull(speaker));
    if (result != 0) {
      // The failed command's own user id names the sinker's preview.
      rtc_engine_->destoryVideoSinker(sinker, uid);
      // Removed from the list so later lookups and the destructor never see the destroyed handle;
      // on local failure this happens even for a sinker that was found rather than made.
      RemoveVideoSinker(sinker);
      PostErrorMessage(result, command, "start preview failed.");
      return result;
    }
    // Set only after a preview succeeds; later binds of this id are mirrored.
    local_uid_ = uid;
  } else {
    const int result = rtc_engine_->startRemotePreview(sinker, uid, mark.c_str());
    if (result != 0) {
      // A sinker found here goes on feeding its element (it may be the
      // camera's own); only one made for this command goes with it.
      if (made_here) {
        rtc_engine_->destoryVideoSinker(sinker, local_uid_);
        RemoveVideoSinker(sinker);
      }
      PostErrorMessage(result, command, "start previewRemote failed.");
      return result;
    }
  }

  // An element the module already holds for the pair is bound now; without one, the pairing is
  // left to BindVideoInstanceToVideoSinker.
  if (PPApiRTCVideoInstance* video = module_->FindVideoInstanceByUId(uid, mark.c_str())) {
    if (kind == kLocalPreview) video->setIsMirror(true);
    rtc_engine_->videoSinkerBindVideoInstance(video, sinker);
  }
  return 0;
}

void PPApiRTCInstance::HandleCmdJoinChannel(const pp::VarDictionary& message) {
  const uint32_t uid = static_cast<uint32_t>(MessageInt(message, "uId"));
  if (uid == 0) {
    PostErrorMessage(kUidIsZero, "joinChannel", "uid is zero!");
    return;
  }
  // Read directly so that a missing or non-string cId gives its own error, apart from the
  // empty-text error below.
  const pp::Var channel = message.Get(pp::Var("cId"));
  if (!channel.is_string()) {
    PostErrorMessage(kBadChannelId, "joinChannel", "cId is NULL or not string.");
    return;
  }
  const std::string channel_id = channel.AsString();
  if (channel_id.empty()) {
    PostErrorMessage(kBadChannelId, "joinChannel", "cId's length is 0.");
    return;
  }
  const std::string key = MessageText(message, "cKey");
  // An empty key is passed as null, the form the interface uses where no text is given.
  const int result = rtc_engine_->joinChannel(channel_id.c_str(), key.empty() ? nullptr : key.c_str(), uid);
  if (result != 0) {
    // Join failures go to the browser console as well as to the page.
    LogToConsole(PP_LOGLEVEL_ERROR, pp::Var("ERROR: Command join channel. Join failed."));
    PostErrorMessage(result, "joinChannel", "join channel failed.");
    return;
  }
  PostText(Reply("joinChannel", "Join channel successfully."));
}

void PPApiRTCInstance::HandleCmdMuteLocalAudioStream(const pp::VarDictionary& message) {
  const int32_t is_mute = MessageInt(message, "isMute");
  // Only values above 0 mute; 0 and -1 both unmute. The reply echoes the raw value, so 2 comes
  // back as "isMute":2.
  const bool mute = is_mute > 0;
  const int result = rtc_engine_->muteLocalAudioStream(mute ? 1 : 0);
  if (result != 0) {
    PostErrorMessage(result, "muteLocalAudioStream", "mute or unmute local audioStream failed.");
    return;
  }
  PostText(QxJsonText()
               .Add("command", "muteLocalAudioStream")
               .Add("status", 0)
               .Add("message", mute ? "Local auido stream is mute." : "Local auido stream is unmute.")
               .Add("isMute", is_mute)
               .Finish());
}

void PPApiRTCInstance::HandleCmdLeaveChannel() {
  // Leaving also stops any screen stream, after the channel is left.
  rtc_engine_->leaveChannel();
  rtc_engine_->stopScreenStream();
}

void PPApiRTCInstance::HandleCmdSetVideoProfile(const pp::VarDictionary& message) {
  rtc_engine_->setVideoProfile(MessageInt(message, "size"));
}

void PPApiRTCInstance::HandleCmdChangeRole(const pp::VarDictionary& message) {
  const uint32_t uid = static_cast<uint32_t>(MessageInt(message, "uid"));
  if (uid == 0) {
    PostErrorMessage(kUidIsZero, "changeRole", "uid is zero!");
    return;
  }
  PPApiRTCVideoSinker* sinker = FindVideoSinker(uid, kQxCameraStreamMark);
  const int role = MessageInt(message, "roleType");
  if (!sinker) {
    // Without a camera sinker only the broadcaster role may go on; any other role gets -10001 and
    // the adapter is not called.
    if (role != kBroadcasterRole) {
      PostErrorMessage(kNoVideoSinker, "changeRole", "can not find video sinker.");
      return;
    }
    sinker = rtc_engine_->createVideoSinker(uid, kQxCameraStreamMark);
    if (sinker) {
      video_sinkers_.push_back(sinker);
      if (PPApiRTCVideoInstance* video = module_->FindVideoInstanceByUId(uid, kQxCameraStreamMark)) {
        // A sinker made here is bound without setting the element to mirror, unlike in local
        // preview.
        rtc_engine_->videoSinkerBindVideoInstance(video, sinker);
      }
    }
  }
  // enableVideo is read only for the broadcaster; every other role passes 0.
  const int enable_video = role == kBroadcasterRole ? MessageInt(message, "enableVideo") : 0;
  const bool camera_mask = MessageFlag(message, "enableCameraMask");
  const int result = rtc_engine_->changeRole(sinker, role, enable_video, camera_mask);
  if (result != 0) PostErrorMessage(result, "changeRole", "can not find video sinker.");
}
