// The engine element's commands for devices, volumes, streams and network.

#include <cmath>
#include <limits>
#include <string>

#include "AppKit/Screen.h"
#include "AppKit/Workspace.h"
#include "Foundation/NotificationCenter.h"
#include "PPApiMessageKeys.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCInstance.h"
#include "PPApiVarConversion.h"
#include "QxJsonText.h"
#include "QxStreamMark.h"

namespace {

// Compared exactly: "tcp" or any other text selects transport 0.
constexpr const char* kTcpTransport = "TCP";
constexpr const char* kStartScreenShareNotification = "StartScreenShare";
constexpr const char* kStopScreenShareNotification = "StopScreenShare";
// Opened when the page confirms stopping the recorded stream.
constexpr const char* kStopScreenShareURL = "StopScreenShare://";

// {"notify":"onDeviceVolumeChanged","data":[{...microphone...}, {...speaker...}]}
// with its one blank between the two objects.
std::string VolumeChangedEvent(const std::string& microphoneId, int32_t microphoneVolume,
                               const std::string& speakerId, int32_t speakerVolume) {
  std::string text = R"({"notify":"onDeviceVolumeChanged","data":[{"DeviceType":"microphone","DeviceID":)";
  // Ids are added through QxAppendJsonString and volumes as decimal integers, so the text stays
  // one line of JSON.
  QxAppendJsonString(text, microphoneId);
  text += R"(,"Volume":)" + std::to_string(microphoneVolume);
  text += R"(}, {"DeviceType":"speaker","DeviceID":)";
  QxAppendJsonString(text, speakerId);
  text += R"(,"Volume":)" + std::to_string(speakerVolume) + "}]}";
  return text;
}

// Toward zero, within the int range; NaN is 0.
int32_t ClampToInt(double value) {
  if (std::isnan(value)) return 0;
  // Bounds are tested before the cast, since converting an out-of-range double to int is
  // undefined: 3e9 gives 2147483647 and -2.7 gives -2.
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// The width that keeps the main screen's shape at the given height; 0
// without a screen.
int32_t ScreenWidthForHeight(int32_t height) {
  const std::optional<ns::Screen> screen = ns::Screen::mainScreen();
  const ns::Rect frame = screen ? screen->frame() : ns::Rect{};
  // A 1440 by 900 frame at height 720 gives 1.6 * 720 = 1152; an empty frame gives 0 / 0, which is
  // NaN and so 0.
  return ClampToInt(frame.width / frame.height * static_cast<double>(height));
}

}  // namespace

void PPApiRTCInstance::HandleCmdDeviceChanged(const pp::VarDictionary& message) {
  PPApiRTCDeviceManager& devices = PPApiRTCDeviceManager::sharedInstance();
  // The id the device manager accepted, else the empty text.
  auto apply = [&](const char* key, int (PPApiRTCDeviceManager::*select)(const char*)) {
    // A missing key gives empty text without calling the device manager.
    if (message.Get(pp::Var(key)).is_undefined()) return std::string();
    const std::optional<std::string> id = MessageDeviceId(message, key);
    // Only an accepted id is reported; a rejected or unreadable id also gives empty text, so the
    // page sees it like a missing key.
    return id && (devices.*select)(id->c_str()) == kPPApiRTCOk ? *id : std::string();
  };
  // Camera, microphone and speaker are applied in that order, each whatever the others' result.
  const std::string camera = apply("currentCameraDeviceId", &PPApiRTCDeviceManager::setCameraDevice);
  const std::string microphone = apply("currentMicrophoneDeviceId", &PPApiRTCDeviceManager::setMicrophoneDevice);
  const std::string speaker = apply("currentSpeakerDeviceId", &PPApiRTCDeviceManager::setSpeakerDevice);
  PostText(QxJsonText()
               .Add("notify", "onDeviceChangeStats")
               .Add("currentCameraDeviceId", camera)
               .Add("currentMicrophoneDeviceId", microphone)
               .Add("currentSpeakerDeviceId", speaker)
               .Finish());
}

void PPApiRTCInstance::HandleCmdGetDeviceList() {
  PPApiRTCDeviceManager& devices = PPApiRTCDeviceManager::sharedInstance();
  const ns::Value list = devices.getDeviceList();
  // The list is posted first, then the volume event.
  PostText(list.JSONString());
  // The volume event names the system default devices, not the ones selected by the page.
  const std::string microphone = list.stringForKey("systemDefaultMicrophoneDeviceId").value_or(std::string());
  const std::string speaker = list.stringForKey("systemDefaultSpeakerDeviceId").value_or(std::string());
  const int32_t microphone_volume = devices.getMicrophoneVolume();
  const int32_t speaker_volume = devices.getSpeakerVolume();
  PostText(VolumeChangedEvent(microphone, microphone_volume, speaker, speaker_volume));
}

void PPApiRTCInstance::HandleCmdSetMicrophoneVolume(const pp::VarDictionary& message) {
  // Kept so that the speaker volume event can report the microphone too; nothing is posted for
  // this command.
  microphone_device_id_ = MessageText(message, "deviceId");
  microphone_volume_ = MessageInt(message, "volume");
  PPApiRTCDeviceManager::sharedInstance().setMicrophoneVolume(microphone_volume_);
}

void PPApiRTCInstance::HandleCmdSetSpeakerVolume(const pp::VarDictionary& message) {
  const std::string id = MessageText(message, "deviceId");
  const int32_t volume = MessageInt(message, "volume");
  PPApiRTCDeviceManager::sharedInstance().setSpeakerVolume(volume);
  // Reports the stored microphone id and volume, which are empty and 0 until a microphone volume
  // command arrives.
  PostText(VolumeChangedEvent(microphone_device_id_, microphone_volume_, id, volume));
}

void PPApiRTCInstance::HandleCmdSetVideoEnable(const pp::VarDictionary& message) {
  const bool enable = MessageFlag(message, "enable");
  const std::string mark = MessageText(message, "streamMark");
  ns::DistributedNotificationCenter& center = ns::DistributedNotificationCenter::defaultCenter();
  // Marks other than the camera and screen marks are ignored.
  if (mark == kQxCameraStreamMark) {
    if (enable) {
      rtc_engine_->unpublishImageStream();
    } else {
      rtc_engine_->publishImageStream();
    }
  } else if (mark == kQxScreenStreamMark) {
    if (!enable) {
      rtc_engine_->unpublishScreenStream();
      // The stop notification is posted only when "noComfirm" is set; otherwise nothing is posted
      // here.
      if (MessageFlag(message, "noComfirm")) center.postNotificationName(kStopScreenShareNotification);
    } else if (rtc_engine_->isNetworkAvailable()) {
      // The start notification goes out before the stream is published.
      center.postNotificationName(kStartScreenShareNotification);
      rtc_engine_->publishScreenStream();
    } else {
      PostText(QxJsonText().Add("notify", "networkErrorOnRecStream").Finish());
    }
  }
}

void PPApiRTCInstance::HandleCmdSetTransportType(const pp::VarDictionary& message) {
  rtc_engine_->setTransportType(MessageText(message, "type") == kTcpTransport ? 1 : 0);
}

void PPApiRTCInstance::HandleCmdSetNetworkLine(const pp::VarDictionary& message) {
  const std::string line = MessageText(message, "curLine");
  rtc_engine_->setNetworkLine(line.c_str());
}

void PPApiRTCInstance::HandleCmdConfirmStopRecStream(const pp::VarDictionary&) {
  ns::Workspace::sharedWorkspace().openURL(kStopScreenShareURL);
}

void PPApiRTCInstance::HandleCmdSetRecStreamConfig(const pp::VarDictionary& message) {
  // The whole message, its command entry included, becomes the configs; a failed conversion gives
  // an empty dictionary.
  ns::Value configs = VarDictionaryToNSDictionary(message).value_or(ns::Value::Dictionary());
  const int32_t height = configs.get("h").value_or(ns::Value()).intValue();
  // Any "w" sent by the page is replaced by the width that keeps the main screen's shape at the
  // given height.
  configs.set("w", ns::Value::Number(ScreenWidthForHeight(height)));
  rtc_engine_->setScreenStreamConfigs(configs);
}
