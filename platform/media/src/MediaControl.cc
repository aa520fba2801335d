// The steering surface of the simulated machine.

#include "AudioListenerThread.h"
#include "SimulatedMachine.h"
#include "media_control.h"

namespace media::control {

// Each function forwards to the one shared machine or listener thread and keeps no state of its
// own.
std::vector<Device> Devices(DeviceKind kind) { return SimulatedMachine::shared().devices(kind); }

// Id checks, duplicate checks and the connected notification all happen inside
// SimulatedMachine::plug.
std::string PlugDevice(DeviceKind kind, const Device& device) { return SimulatedMachine::shared().plug(kind, device); }

std::string UnplugDevice(DeviceKind kind, const std::string& id) {
  return SimulatedMachine::shared().unplug(kind, id);
}

void SetAuthorizationStatus(const av::AVMediaType& mediaType, av::AVAuthorizationStatus status) {
  SimulatedMachine::shared().setAuthorizationStatus(mediaType, status);
}

AudioDeviceID DefaultOutputDevice() { return SimulatedMachine::shared().defaultOutputDevice(); }

// Takes the user's path, so failures set by FailAudioCalls don't apply. Choosing the current
// default answers true and calls no listener.
bool SetDefaultOutputDevice(AudioDeviceID device) { return SimulatedMachine::shared().chooseDefaultOutputDevice(device); }

void FailAudioCalls(AudioCall call, OSStatus status) { SimulatedMachine::shared().fail(call, status); }

// Counts registrations, so one listener added twice counts 2.
size_t AudioListenerCount() { return AudioListenerThread::shared().count(); }

void DrainAudioListeners() { AudioListenerThread::shared().drain(); }

// Only the machine is reset; listener registrations and queued calls are left as they are.
void Reset() { SimulatedMachine::shared().reset(); }

}  // namespace media::control
