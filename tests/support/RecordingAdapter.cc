/*
 * An engine adapter for tests that records each call as one text line, hands each line to on_call
 * as it is recorded, and answers from its public fields. It owns the sinkers it makes and names
 * them "#n" in creation order. Sinker lookups are counted instead of recorded. Device lists come
 * either from the fields or from the simulated machine.
 */
#include "RecordingAdapter.h"

#include <algorithm>

#include "PPApiRTCVideoInstance.h"
#include "media_control.h"

namespace {

// An absent text is written "null", so a missing argument and the text "null" record the same.
std::string Text(const char* text) { return text ? std::string(text) : "null"; }
std::string Text(const std::optional<std::string>& text) { return text ? *text : "null"; }

// Kinds outside the camera-to-speaker range give no list at all rather than an empty one. Inside
// the range, any kind that is neither camera nor microphone is treated as speaker.
std::optional<PPApiRTCDeviceList> MachineDevices(int kind) {
  using media::control::DeviceKind;
  if (kind < kPPApiRTCDeviceCamera || kind > kPPApiRTCDeviceSpeaker) return std::nullopt;
  const DeviceKind machine_kind = kind == kPPApiRTCDeviceCamera       ? DeviceKind::kCamera
                                  : kind == kPPApiRTCDeviceMicrophone ? DeviceKind::kMicrophone
                                                                      : DeviceKind::kSpeaker;
  PPApiRTCDeviceList list;
  for (const media::control::Device& device : media::control::Devices(machine_kind)) {
    list.push_back(std::make_shared<TestDevice>(device.id, device.name));
  }
  return list;
}

}  // namespace

RecordingAdapter::~RecordingAdapter() = default;

std::vector<PPApiRTCVideoSinker*> RecordingAdapter::LiveSinkers() const {
  std::vector<PPApiRTCVideoSinker*> live;
  // The pointers stay valid until destoryVideoSinker removes them or the adapter goes.
  for (const auto& owned : sinkers_) live.push_back(owned.sinker.get());
  return live;
}

std::string RecordingAdapter::Name(PPApiRTCVideoSinker* sinker) const {
  if (!sinker) return "null";
  for (const auto& owned : sinkers_) {
    // A pointer this adapter does not own, or one already destroyed, is named "#?".
    if (owned.sinker.get() == sinker) return "#" + std::to_string(owned.number);
  }
  return "#?";
}

bool RecordingAdapter::initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) {
  // The instance is stored before recording, so an on_call handler can already reach it.
  rtc_instance = rtcInstance;
  Record("initWithRTCInstance");
  return init_result;
}

void RecordingAdapter::onDestroy() { Record("onDestroy"); }

// Always answers 0, unlike startPreview, which answers start_preview_result.
int RecordingAdapter::test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) {
  Record("test_startPreview(" + Name(sinker) + ", " + std::to_string(isTeacher) + ", " + std::to_string(isGuest) + ")");
  return 0;
}

int RecordingAdapter::startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest,
                                   const char* cameraDeviceId, const char* microphoneDeviceId,
                                   const char* speakerDeviceId) {
  Record("startPreview(" + Name(sinker) + ", " + std::to_string(isTeacher) + ", " + std::to_string(isGuest) + ", " +
         Text(cameraDeviceId) + ", " + Text(microphoneDeviceId) + ", " + Text(speakerDeviceId) + ")");
  return start_preview_result;
}

int RecordingAdapter::changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool enableCameraMask) {
  Record("changeRole(" + Name(sinker) + ", " + std::to_string(roleType) + ", " + std::to_string(enbleVideo) + ", " +
         (enableCameraMask ? "true" : "false") + ")");
  return change_role_result;
}

int RecordingAdapter::startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char* streamMark) {
  Record("startRemotePreview(" + Name(sinker) + ", " + std::to_string(uId) + ", " + Text(streamMark) + ")");
  return start_remote_preview_result;
}

int RecordingAdapter::joinChannel(const char* pCId, const char* pCKey, uint32_t uId) {
  Record("joinChannel(" + Text(pCId) + ", " + Text(pCKey) + ", " + std::to_string(uId) + ")");
  return join_result;
}

int RecordingAdapter::muteLocalAudioStream(uint8_t mute) {
  Record("muteLocalAudioStream(" + std::to_string(mute) + ")");
  return mute_result;
}

void RecordingAdapter::leaveChannel() { Record("leaveChannel"); }
void RecordingAdapter::setTransportType(uint8_t isTcp) { Record("setTransportType(" + std::to_string(isTcp) + ")"); }
void RecordingAdapter::setNetworkLine(const char* line) { Record("setNetworkLine(" + Text(line) + ")"); }
void RecordingAdapter::setVideoProfile(int size) { Record("setVideoProfile(" + std::to_string(size) + ")"); }
void RecordingAdapter::publishImageStream() { Record("publishImageStream"); }
void RecordingAdapter::unpublishImageStream() {
  Record("unpublishImageStream");
}
void RecordingAdapter::publishScreenStream() { Record("publishScreenStream"); }
void RecordingAdapter::unpublishScreenStream() { Record("unpublishScreenStream"); }
void RecordingAdapter::stopScreenStream() { Record("stopScreenStream"); }
void RecordingAdapter::setScreenStreamConfigs(const ns::Value& configs) {
  Record("setScreenStreamConfigs(" + configs.JSONString() + ")");
  // The settings are kept after the line is recorded, replacing the last ones.
  screen_configs = configs;
}

std::optional<PPApiRTCDeviceList> RecordingAdapter::enumerateDevices(int kind) {
  Record("enumerateDevices(" + std::to_string(kind) + ")");
  // With devices_from_machine set, the devices map is ignored entirely.
  if (devices_from_machine) return MachineDevices(kind);
  auto found = devices.find(kind);
  // A kind missing from the map gives no list; a listed kind can still hold no list on purpose.
  return found == devices.end() ? std::nullopt : found->second;
}

std::shared_ptr<PPApiRTCDeviceInfo> RecordingAdapter::getSystemDefaultDevice(int kind) {
  Record("getSystemDefaultDevice(" + std::to_string(kind) + ")");
  auto found = default_devices.find(kind);
  // With no default set for the kind, the answer is null.
  return found == default_devices.end() ? nullptr : found->second;
}

int RecordingAdapter::setCameraDevice(const std::optional<std::string>& deviceId) {
  Record("setCameraDevice(" + Text(deviceId) + ")");
  return set_camera_result;
}

int RecordingAdapter::setMicrophoneDevice(const std::optional<std::string>& deviceId) {
  Record("setMicrophoneDevice(" + Text(deviceId) + ")");
  return set_microphone_result;
}

int RecordingAdapter::setSpeakerDevice(const std::optional<std::string>& deviceId) {
  Record("setSpeakerDevice(" + Text(deviceId) + ")");
  return set_speaker_result;
}

int RecordingAdapter::setMicrophoneVolume(int volume) {
  Record("setMicrophoneVolume(" + std::to_string(volume) + ")");
  return 0;
}

int RecordingAdapter::setSpeakerVolume(int volume) {
  Record("setSpeakerVolume(" + std::to_string(volume) + ")");
  return 0;
}

int RecordingAdapter::getMicrophoneVolume() {
  Record("getMicrophoneVolume");
  return microphone_volume;
}

int RecordingAdapter::getSpeakerVolume() {
  Record("getSpeakerVolume");
  return speaker_volume;
}

PPApiRTCVideoSinker* RecordingAdapter::createVideoSinker(uint32_t uId, const char* stream) {
  Record("createVideoSinker(" + std::to_string(uId) + ", " + Text(stream) + ")");
  // With make_sinkers off, the call is still recorded but nothing is made or owned.
  if (!make_sinkers) return nullptr;
  // Moving the vector moves only the unique_ptrs, so sinkers handed out keep their addresses.
  // Numbers are never reused: after #1 is destroyed, the next sinker is still #2.
  sinkers_.push_back(OwnedSinker{std::make_unique<PPApiRTCVideoSinker>(uId, stream), next_sinker_++});
  return sinkers_.back().sinker.get();
}

void RecordingAdapter::destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t uIdLocal) {
  // The name is taken before erasing, so the line shows "#n". A pointer not owned is recorded as
  // "#?" and nothing is erased. uIdLocal is only recorded.
  Record("destoryVideoSinker(" + Name(sinker) + ", " + std::to_string(uIdLocal) + ")");
  std::erase_if(sinkers_, [&](const OwnedSinker& owned) { return owned.sinker.get() == sinker; });
}

void RecordingAdapter::videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) {
  const std::string video = videoInstance ? "v" + std::to_string(videoInstance->GetUId()) + "/" +
                                                videoInstance->GetStreamMark()
                                          : "null";
  Record("videoSinkerBindVideoInstance(" + video + ", " + Name(sinker) + ")");
  // Binding to a null sinker is recorded but changes nothing.
  if (sinker) sinker->setRTCVideoInstance(videoInstance);
}

uint32_t RecordingAdapter::videoSinkerGetUId(PPApiRTCVideoSinker* sinker) {
  // Counted rather than recorded, since every lookup asks; this keeps `calls` readable.
  ++sinker_questions;
  // A null sinker answers kPPApiRTCNoSinkerUId.
  return sinker ? sinker->getSinkerUID() : kPPApiRTCNoSinkerUId;
}

const char* RecordingAdapter::videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) {
  ++sinker_questions;
  // With report_marks off, even a live sinker answers a null mark.
  return sinker && report_marks ? sinker->getSinkerStreamMark() : nullptr;
}

// Log texts go to `logs` only, absent ones included, and never to `calls` or on_call.
void RecordingAdapter::writeLog(const std::optional<std::string>& text) { logs.push_back(text); }

uint8_t RecordingAdapter::isNetworkAvailable() {
  Record("isNetworkAvailable");
  return network_available ? 1 : 0;
}
