/*
 * Holds the simulated machine's state behind one mutex and makes every change to it. Each changing
 * method edits state under the lock and notes whether the default output moved. Only after
 * releasing the lock does it tell the audio listeners or post capture notifications. Speaker ids
 * double as audio device identifiers through SpeakerIdToDevice, which is how the default output is
 * matched to a plugged speaker. Failures asked for by tests affect only the audio system's get and
 * set, not the user's path.
 */
#include "SimulatedMachine.h"

#include <algorithm>
#include <any>
#include <charconv>
#include <memory>

#include "AudioListenerThread.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"

namespace media {

namespace {

constexpr AudioObjectPropertyAddress kDefaultOutputAddress = {
    kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};

// The trailing return covers a value outside the enum's three names.
const char* KindName(control::DeviceKind kind) {
  switch (kind) {
    case control::DeviceKind::kCamera: return "camera";
    case control::DeviceKind::kMicrophone: return "microphone";
    case control::DeviceKind::kSpeaker: return "speaker";
  }
  return "device";
}

// Cameras and microphones announce themselves as capture devices, on the
// main thread's run loop as the platform does.
void PostCaptureNotification(control::DeviceKind kind, const control::Device& device, const char* name) {
  // Speakers are not capture devices, so nothing is posted for them.
  if (kind == control::DeviceKind::kSpeaker) return;
  const av::AVMediaType& type = kind == control::DeviceKind::kCamera ? av::AVMediaTypeVideo : av::AVMediaTypeAudio;
  // A new device object is built from copies of the id and name, so the notification shows the
  // device as it was when plugged or unplugged.
  auto capture = std::make_shared<av::AVCaptureDevice>(device.id, device.name,
                                                       std::make_shared<av::AVCaptureDeviceFormat>(type));
  // Posting is deferred to the main run loop, so observers run there later, never inside plug or
  // unplug.
  ns::RunLoop::main().performBlock([capture, name] {
    ns::NotificationCenter::defaultCenter().postNotification(ns::Notification{name, capture, std::nullopt});
  });
}

void TellDefaultOutputListeners() { AudioListenerThread::shared().notify(kDefaultOutputAddress); }

}  // namespace

AudioDeviceID SpeakerIdToDevice(const std::string& id) {
  // Examples: "41" becomes 41, while "0", "041", "-1" and "4x" all give kAudioObjectUnknown.
  // Refusing leading zeros gives each identifier exactly one text.
  if (id.empty() || id[0] == '0' ||
      !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kAudioObjectUnknown;
  }
  AudioDeviceID device = kAudioObjectUnknown;
  const auto result = std::from_chars(id.data(), id.data() + id.size(), device);
  // from_chars reports an out-of-range error above 4294967295, so "4294967296" gives
  // kAudioObjectUnknown.
  if (result.ec != std::errc() || result.ptr != id.data() + id.size()) return kAudioObjectUnknown;
  return device;
}

SimulatedMachine& SimulatedMachine::shared() {
  static SimulatedMachine* machine = new SimulatedMachine();  // lives as long as the process
  return *machine;
}

// No lock is taken here; no other thread can reach the object before shared returns it.
SimulatedMachine::SimulatedMachine() { resetLocked(); }

void SimulatedMachine::reset() {
  bool moved = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const AudioDeviceID before = default_output_;
    resetLocked();
    moved = before != default_output_;
  }
  // Listeners hear only a real change. After the user chose 57, reset moves the default back to 41
  // and tells them; already at 41, nothing is sent.
  if (moved) TellDefaultOutputListeners();
}

void SimulatedMachine::resetLocked() {
  // The whole map is replaced, so every plugged device goes, along with any kind emptied since.
  devices_ = {
      {DeviceKind::kCamera, {{control::kDefaultCameraId, "FaceTime HD Camera"}}},
      {DeviceKind::kMicrophone, {{control::kDefaultMicrophoneId, "Built-in Microphone"}}},
      {DeviceKind::kSpeaker, {{control::kDefaultSpeakerId, "Built-in Output"}, {control::kSecondSpeakerId, "USB Headset"}}},
  };
  status_ = {{av::AVMediaTypeVideo, av::AVAuthorizationStatusAuthorized},
             {av::AVMediaTypeAudio, av::AVAuthorizationStatusAuthorized}};
  // Derived from the default speaker's id, so the default output and that speaker agree.
  default_output_ = SpeakerIdToDevice(control::kDefaultSpeakerId);
  // Clearing has the same effect as setting each failure back to 0.
  failures_.clear();
}

std::vector<control::Device> SimulatedMachine::devices(DeviceKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = devices_.find(kind);
  // A kind with no entry answers an empty list.
  return found == devices_.end() ? std::vector<Device>() : found->second;
}

std::string SimulatedMachine::plug(DeviceKind kind, const Device& device) {
  // These checks read no shared state, so they run before the lock.
  if (device.id.empty()) return std::string("a ") + KindName(kind) + " needs an id";
  if (kind == DeviceKind::kSpeaker && SpeakerIdToDevice(device.id) == kAudioObjectUnknown) {
    return "a speaker's id is its audio device number, 1 to 4294967295, in decimal: \"" + device.id + "\"";
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] creates the list if the kind has none.
    std::vector<Device>& list = devices_[kind];
    if (std::any_of(list.begin(), list.end(), [&](const Device& d) { return d.id == device.id; })) {
      return std::string("a ") + KindName(kind) + " with id \"" + device.id + "\" is already plugged in";
    }
    list.push_back(device);
  }
  // Plugging a speaker never moves the default output, even when it is 0 because no speaker was
  // left.
  PostCaptureNotification(kind, device, av::AVCaptureDeviceWasConnectedNotification);
  return std::string();
}

std::string SimulatedMachine::unplug(DeviceKind kind, const std::string& id) {
  Device gone;
  bool moved = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lookup is by id text, so for a speaker "41" is found but "041" is not.
    std::vector<Device>& list = devices_[kind];
    auto found = std::find_if(list.begin(), list.end(), [&](const Device& d) { return d.id == id; });
    if (found == list.end()) return std::string("no ") + KindName(kind) + " with id \"" + id + "\" is plugged in";
    gone = *found;
    list.erase(found);
    // Example: speakers 41 and 57 with default 41. Unplugging 41 leaves [57], the default moves to
    // 57 and listeners are told. Unplugging the last speaker sets the default to 0.
    if (kind == DeviceKind::kSpeaker && SpeakerIdToDevice(id) == default_output_) {
      moved = moveDefaultOutputLocked(list.empty() ? kAudioObjectUnknown : SpeakerIdToDevice(list.front().id));
    }
  }
  // Both messages go out after the lock is released. The capture notification does nothing for a
  // speaker.
  if (moved) TellDefaultOutputListeners();
  PostCaptureNotification(kind, gone, av::AVCaptureDeviceWasDisconnectedNotification);
  return std::string();
}

av::AVAuthorizationStatus SimulatedMachine::authorizationStatus(const av::AVMediaType& mediaType) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = status_.find(mediaType);
  // A media type never set answers not determined.
  return found == status_.end() ? av::AVAuthorizationStatusNotDetermined : found->second;
}

void SimulatedMachine::setAuthorizationStatus(const av::AVMediaType& mediaType, av::AVAuthorizationStatus status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any value is stored as given, without a range check.
  status_[mediaType] = status;
}

OSStatus SimulatedMachine::getDefaultOutputDevice(AudioDeviceID* device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto failure = failures_.find(AudioCall::kGetProperty);
  // A status of 0 stored through fail counts as no failure.
  if (failure != failures_.end() && failure->second != kAudioHardwareNoError) return failure->second;
  *device = default_output_;
  return kAudioHardwareNoError;
}

OSStatus SimulatedMachine::setDefaultOutputDevice(AudioDeviceID device) {
  bool moved = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto failure = failures_.find(AudioCall::kSetProperty);
    if (failure != failures_.end() && failure->second != kAudioHardwareNoError) return failure->second;
    // The failure is checked first, so a set failure wins over a bad device. Since 0 is never a
    // speaker, only unplugging the last speaker makes the default 0.
    if (!hasSpeakerLocked(device)) return kAudioHardwareBadDeviceError;
    // Setting the current default succeeds without telling listeners.
    moved = moveDefaultOutputLocked(device);
  }
  if (moved) TellDefaultOutputListeners();
  return kAudioHardwareNoError;
}

AudioDeviceID SimulatedMachine::defaultOutputDevice() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return default_output_;
}

bool SimulatedMachine::chooseDefaultOutputDevice(AudioDeviceID device) {
  bool moved = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The same checks as setDefaultOutputDevice except the failures, answered as a bool instead of
    // a status.
    if (!hasSpeakerLocked(device)) return false;
    moved = moveDefaultOutputLocked(device);
  }
  if (moved) TellDefaultOutputListeners();
  return true;
}

void SimulatedMachine::fail(AudioCall call, OSStatus status) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[call] = status;
}

bool SimulatedMachine::hasSpeakerLocked(AudioDeviceID device) const {
  auto found = devices_.find(DeviceKind::kSpeaker);
  if (device == kAudioObjectUnknown || found == devices_.end()) return false;
  // Speakers are matched by parsed identifier, each id parsed again on every call.
  return std::any_of(found->second.begin(), found->second.end(),
                     [&](const Device& d) { return SpeakerIdToDevice(d.id) == device; });
}

bool SimulatedMachine::moveDefaultOutputLocked(AudioDeviceID device) {
  // Returning false here is what keeps listeners silent when nothing changed.
  if (device == default_output_) return false;
  default_output_ = device;
  return true;
}

}  // namespace media
