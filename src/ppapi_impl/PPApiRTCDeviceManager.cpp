// The device manager's lists, selection, volumes and default output device.

#include "PPApiRTCDeviceManager.h"

#include <algorithm>
#include <charconv>

#include "Foundation/Log.h"
#include "Foundation/UserDefaults.h"
#include "QxJsonText.h"

namespace {

constexpr const char* kMicrophoneChoiceKey = "currentMicrophoneDeviceId";
constexpr const char* kSpeakerChoiceKey = "currentSpeakerDeviceId";

constexpr AudioObjectPropertyAddress kDefaultOutputAddress = {
    kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};

// The id as the adapter takes it: text that is not UTF-8 reaches it as
// none, and the adapter refuses it.
std::optional<std::string> DeviceIdText(const char* deviceId) {
  std::string text(deviceId);
  if (!QxIsValidUtf8(text)) return std::nullopt;
  return text;
}

// A whole decimal number that can name an audio device; anything else,
// a prefix of digits included, names none.
std::optional<AudioDeviceID> ParseAudioDeviceID(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  AudioDeviceID device = kAudioObjectUnknown;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), device);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (device == kAudioObjectUnknown) return std::nullopt;
  return device;
}

OSStatus ReadDefaultOutput(AudioDeviceID* device) {
  UInt32 size = sizeof(*device);
  return AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDefaultOutputAddress, 0, nullptr, &size, device);
}

OSStatus WriteDefaultOutput(AudioDeviceID device) {
  return AudioObjectSetPropertyData(kAudioObjectSystemObject, &kDefaultOutputAddress, 0, nullptr, sizeof(device),
                                    &device);
}

// Makes the device the default output; an error also when the default read
// back is another device.
OSStatus MoveDefaultOutput(AudioDeviceID target) {
  if (OSStatus status = WriteDefaultOutput(target); status != kAudioHardwareNoError) return status;
  AudioDeviceID now = kAudioObjectUnknown;
  if (OSStatus status = ReadDefaultOutput(&now); status != kAudioHardwareNoError) return status;
  return now == target ? kAudioHardwareNoError : kAudioHardwareUnspecifiedError;
}

// The audio system's answer for a device that no longer exists.
bool NamesNoDevice(OSStatus status) {
  return status == kAudioHardwareBadDeviceError || status == kAudioHardwareBadObjectError;
}

// A device that lacks its id or its name cannot form an entry.
std::optional<ns::Value> DeviceEntry(const std::shared_ptr<PPApiRTCDeviceInfo>& device) {
  if (!device) return std::nullopt;
  std::optional<std::string> name = device->deviceName();
  std::optional<std::string> id = device->deviceId();
  if (!name || !id) return std::nullopt;
  ns::Value entry = ns::Value::Dictionary();
  entry.set("deviceName", ns::Value::String(std::move(*name)));
  entry.set("deviceId", ns::Value::String(std::move(*id)));
  return entry;
}

bool ListsDevice(const ns::Value& entries, const std::string& deviceId) {
  for (size_t i = 0; i < entries.count(); ++i) {
    if (entries.at(i).stringForKey("deviceId") == deviceId) return true;
  }
  return false;
}

}  // namespace

PPApiRTCDeviceManager::PPApiRTCDeviceManager() : _choiceWriter(ns::UserDefaults::standardUserDefaults()) {}

PPApiRTCDeviceManager& PPApiRTCDeviceManager::sharedInstance() {
  static PPApiRTCDeviceManager* manager = new PPApiRTCDeviceManager();
  return *manager;
}

// A choice of the page's: the newest pick, even when the file holds it
// already (as an older pick), written off the main thread.
void PPApiRTCDeviceManager::saveChoice(const char* key, const std::string& deviceId) {
  ns::UserDefaults::standardUserDefaults().setString(deviceId, key);
  _choiceWriter.Write();
}

void PPApiRTCDeviceManager::setRTCInstance(PPApiRTCInstanceInterface* rtcInstance) {
  _pRTCInstance = rtcInstance;
  if (rtcInstance) return;
  // The engine element's end, also when the module goes; what is not saved
  // by then is saved later.
  _choiceWriter.Finish(ns::UserDefaults::kLongestLockWait);
  stopMonitoring();
  // A speaker chosen before any device list leaves the output moved too.
  resetDefaultAudioOutputDeviceIfNeed();
  // The lists were the element's; the next element lists afresh.
  _cameraDeviceInfos.reset();
  _microphoneDeviceInfos.reset();
}

void PPApiRTCDeviceManager::stopSavingChoices() { _choiceWriter.Stop(); }

void PPApiRTCDeviceManager::setRTCEngine(std::shared_ptr<PPApiRTCEngineInterface> rtcEngine) {
  _rtcEngine = std::move(rtcEngine);
}

// ---------------------------------------------------------------------------
// The device list

ns::Value PPApiRTCDeviceManager::getDeviceList() {
  ns::Value cameras = listDevices(kPPApiRTCDeviceCamera, &_cameraDeviceInfos);
  ns::Value microphones = listDevices(kPPApiRTCDeviceMicrophone, &_microphoneDeviceInfos);
  std::optional<PPApiRTCDeviceList> speakerDeviceInfos;  // speakers are not compared later
  ns::Value speakers = listDevices(kPPApiRTCDeviceSpeaker, &speakerDeviceInfos);
  startMonitoring();

  ns::Value list = ns::Value::Dictionary();
  list.set("notify", ns::Value::String("onDeviceList"));
  list.set("cameras", cameras);
  list.set("microphones", microphones);
  list.set("speakers", speakers);
  if (std::shared_ptr<PPApiRTCDeviceInfo> camera =
          _rtcEngine ? _rtcEngine->getSystemDefaultDevice(kPPApiRTCDeviceCamera) : nullptr) {
    if (std::optional<std::string> id = camera->deviceId()) list.set("systemDefaultCameraDeviceId", ns::Value::String(*id));
  }
  if (std::optional<std::string> id = chooseDefault(kPPApiRTCDeviceMicrophone, microphones)) {
    list.set("systemDefaultMicrophoneDeviceId", ns::Value::String(*id));
  }
  if (std::optional<std::string> id = chooseDefault(kPPApiRTCDeviceSpeaker, speakers)) {
    list.set("systemDefaultSpeakerDeviceId", ns::Value::String(*id));
  }
  return list;
}

ns::Value PPApiRTCDeviceManager::listDevices(int kind, std::optional<PPApiRTCDeviceList>* stored) {
  std::optional<PPApiRTCDeviceList> fresh = _rtcEngine ? _rtcEngine->enumerateDevices(kind) : std::nullopt;
  ns::Value entries = ns::Value::Array();
  if (!fresh) return entries;
  for (const std::shared_ptr<PPApiRTCDeviceInfo>& device : *fresh) {
    if (std::optional<ns::Value> entry = DeviceEntry(device)) entries.append(std::move(*entry));
  }
  *stored = std::move(fresh);
  return entries;
}

std::optional<std::string> PPApiRTCDeviceManager::chooseDefault(int kind, const ns::Value& entries) {
  const bool microphone = kind == kPPApiRTCDeviceMicrophone;
  const std::optional<std::string> saved =
      ns::UserDefaults::standardUserDefaults().stringForKey(microphone ? kMicrophoneChoiceKey : kSpeakerChoiceKey);
  if (saved && ListsDevice(entries, *saved)) {
    // Saved already: saving it again could only put it back over a newer
    // choice that another process made since it was read.
    const int status = microphone ? selectMicrophone(saved->c_str(), Saving::kNone)
                                  : selectSpeaker(saved->c_str(), Saving::kNone);
    // A saved device that the adapter now refuses is not in use.
    if (status == kPPApiRTCOk) return saved;
  }
  std::shared_ptr<PPApiRTCDeviceInfo> device = _rtcEngine ? _rtcEngine->getSystemDefaultDevice(kind) : nullptr;
  return device ? device->deviceId() : std::nullopt;
}

// ---------------------------------------------------------------------------
// Selection and volumes

int PPApiRTCDeviceManager::setCameraDevice(const char* deviceId) {
  if (!deviceId || !_rtcEngine) return kPPApiRTCBadArgument;
  return _rtcEngine->setCameraDevice(DeviceIdText(deviceId));
}

int PPApiRTCDeviceManager::setMicrophoneDevice(const char* deviceId) {
  return selectMicrophone(deviceId, Saving::kChoice);
}

int PPApiRTCDeviceManager::setSpeakerDevice(const char* deviceId) { return selectSpeaker(deviceId, Saving::kChoice); }

int PPApiRTCDeviceManager::selectMicrophone(const char* deviceId, Saving saving) {
  if (!deviceId || !_rtcEngine) return kPPApiRTCBadArgument;
  const std::optional<std::string> id = DeviceIdText(deviceId);
  const int status = _rtcEngine->setMicrophoneDevice(id);
  if (status == kPPApiRTCOk && id && saving == Saving::kChoice) saveChoice(kMicrophoneChoiceKey, *id);
  return status;
}

int PPApiRTCDeviceManager::selectSpeaker(const char* deviceId, Saving saving) {
  if (!deviceId || !_rtcEngine) return kPPApiRTCBadArgument;
  const std::optional<std::string> id = DeviceIdText(deviceId);
  const int status = _rtcEngine->setSpeakerDevice(id);
  if (status == kPPApiRTCOk && id) {
    setDefaultAudioOutputDevice(*id);
    if (saving == Saving::kChoice) saveChoice(kSpeakerChoiceKey, *id);
  }
  return status;
}

int PPApiRTCDeviceManager::setMicrophoneVolume(int volume) {
  return _rtcEngine ? _rtcEngine->setMicrophoneVolume(volume) : 0;
}

int PPApiRTCDeviceManager::setSpeakerVolume(int volume) { return _rtcEngine ? _rtcEngine->setSpeakerVolume(volume) : 0; }

int PPApiRTCDeviceManager::getMicrophoneVolume() { return _rtcEngine ? _rtcEngine->getMicrophoneVolume() : 0; }

int PPApiRTCDeviceManager::getSpeakerVolume() { return _rtcEngine ? _rtcEngine->getSpeakerVolume() : 0; }

// ---------------------------------------------------------------------------
// The system's default output device

bool PPApiRTCDeviceManager::setDefaultAudioOutputDevice(const std::string& deviceId) {
  const std::optional<AudioDeviceID> target = ParseAudioDeviceID(deviceId);
  if (!target) return false;
  if (_oldDefaultOutputID == kAudioObjectUnknown) {
    AudioDeviceID current = kAudioObjectUnknown;
    if (ReadDefaultOutput(&current) != kAudioHardwareNoError) return false;
    _oldDefaultOutputID = current;
  }
  return MoveDefaultOutput(*target) == kAudioHardwareNoError;
}

void PPApiRTCDeviceManager::resetDefaultAudioOutputDeviceIfNeed() {
  if (_oldDefaultOutputID == kAudioObjectUnknown) return;
  const OSStatus status = MoveDefaultOutput(_oldDefaultOutputID);
  if (status == kAudioHardwareNoError) {
    _oldDefaultOutputID = kAudioObjectUnknown;
  } else if (NamesNoDevice(status)) {
    // Gone with its device: the next switch saves the default in force then,
    // and the next restore returns to that.
    ns::Log("QxRTC: the saved default output device %u has gone; it is forgotten", _oldDefaultOutputID);
    _oldDefaultOutputID = kAudioObjectUnknown;
  } else {
    // Kept until it is back, so a later teardown tries again.
    ns::Log("QxRTC: could not restore the default output device %u", _oldDefaultOutputID);
  }
}
