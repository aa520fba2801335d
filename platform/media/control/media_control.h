#ifndef MEDIA_CONTROL_H_
#define MEDIA_CONTROL_H_

// The simulated machine's media devices, for the SDK stand-ins (which list
// the devices they offer from here), the page host and the tests. Any
// thread.

#include <cstdint>
#include <string>
#include <vector>

#include "AVFoundation/AVCaptureDevice.h"
#include "CoreAudio/AudioHardware.h"

namespace media::control {

enum class DeviceKind { kCamera, kMicrophone, kSpeaker };

struct Device {
  std::string id;
  std::string name;
  bool operator==(const Device&) const = default;
};

// A fresh machine has one camera, one microphone and two speakers
// (kDefaultSpeakerId the default output device), capture authorised for
// both media and no audio failures.
inline constexpr const char* kDefaultCameraId = "camera-1";
inline constexpr const char* kDefaultMicrophoneId = "microphone-1";
inline constexpr const char* kDefaultSpeakerId = "41";
inline constexpr const char* kSecondSpeakerId = "57";

// The devices of a kind present now, in the order they came.
std::vector<Device> Devices(DeviceKind kind);

// Plugs a device in. A speaker's id is its audio device identifier in
// decimal (1 to 4294967295), so choosing it can move the default output.
// A camera or microphone posts the connected notification on the main run
// loop. Answers an error text (bad id, id already present), else "".
std::string PlugDevice(DeviceKind kind, const Device& device);
// Unplugs it: the disconnected notification for a camera or microphone;
// the default output moves to the first speaker left (none: 0) when it was
// the one unplugged. Answers an error text (no such device), else "".
std::string UnplugDevice(DeviceKind kind, const std::string& id);

// What authorizationStatusForMediaType answers (0..3).
void SetAuthorizationStatus(const av::AVMediaType& mediaType, av::AVAuthorizationStatus status);

// The default output device now.
AudioDeviceID DefaultOutputDevice();
// The user picks another default output device (listeners are told).
// Answers false when no speaker has that identifier.
bool SetDefaultOutputDevice(AudioDeviceID device);

// Failures of the audio system, for tests: every later call of that kind
// answers the status without effect, until set back to 0.
enum class AudioCall { kGetProperty, kSetProperty };
void FailAudioCalls(AudioCall call, OSStatus status);

// Property listeners registered now (every registration counts).
size_t AudioListenerCount();
// Waits until every listener call due so far has returned.
void DrainAudioListeners();

// Back to a fresh machine. Listeners stay registered.
void Reset();

}  // namespace media::control

#endif
