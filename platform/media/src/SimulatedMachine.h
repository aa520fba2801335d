#ifndef MEDIA_SIMULATED_MACHINE_H_
#define MEDIA_SIMULATED_MACHINE_H_

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AVFoundation/AVCaptureDevice.h"
#include "CoreAudio/AudioHardware.h"
#include "media_control.h"

namespace media {

// The one simulated machine: its media devices, capture authorisation, the
// default output device and the audio failures tests ask for. Any thread;
// one lock guards everything, and no notification or listener runs under
// it.
class SimulatedMachine {
 public:
  using Device = control::Device;
  using DeviceKind = control::DeviceKind;
  using AudioCall = control::AudioCall;

  static SimulatedMachine& shared();

  std::vector<Device> devices(DeviceKind kind) const;
  std::string plug(DeviceKind kind, const Device& device);
  std::string unplug(DeviceKind kind, const std::string& id);

  av::AVAuthorizationStatus authorizationStatus(const av::AVMediaType& mediaType) const;
  void setAuthorizationStatus(const av::AVMediaType& mediaType, av::AVAuthorizationStatus status);

  // The audio system's view, with the failures asked for.
  OSStatus getDefaultOutputDevice(AudioDeviceID* device) const;
  OSStatus setDefaultOutputDevice(AudioDeviceID device);
  // The user's view: never fails.
  AudioDeviceID defaultOutputDevice() const;
  bool chooseDefaultOutputDevice(AudioDeviceID device);

  void fail(AudioCall call, OSStatus status);
  void reset();

 private:
  SimulatedMachine();
  void resetLocked();                                    // requires mutex_
  bool hasSpeakerLocked(AudioDeviceID device) const;     // requires mutex_
  // Moves the default output; true when it changed.
  bool moveDefaultOutputLocked(AudioDeviceID device);    // requires mutex_

  mutable std::mutex mutex_;
  std::map<DeviceKind, std::vector<Device>> devices_;            // guarded by mutex_
  std::map<av::AVMediaType, av::AVAuthorizationStatus> status_;  // guarded by mutex_
  AudioDeviceID default_output_ = kAudioObjectUnknown;           // guarded by mutex_
  std::map<AudioCall, OSStatus> failures_;                       // guarded by mutex_
};

// A speaker id as its audio device identifier: whole decimal text without
// leading zeros naming 1..4294967295; kAudioObjectUnknown for anything else.
AudioDeviceID SpeakerIdToDevice(const std::string& id);

}  // namespace media

#endif
