/*
 * Implements the four audio property calls on top of SimulatedMachine and AudioListenerThread.
 * Each call first passes its object and address through CheckDefaultOutputAddress, so the system
 * object's default output device is the only property they reach. Reads and writes go to the
 * machine, which applies any failures tests asked for. Listener registration goes to the listener
 * thread. The qualifier arguments are ignored by every call.
 */
#include "CoreAudio/AudioHardware.h"

#include <cstring>

#include "AudioListenerThread.h"
#include "SimulatedMachine.h"

namespace {

// The system object's default output device is the one property offered.
OSStatus CheckDefaultOutputAddress(AudioObjectID object, const AudioObjectPropertyAddress* address) {
  // The object is checked before the address, so a wrong object with a null address gives the
  // bad-object error, not the unknown-property one.
  if (object != kAudioObjectSystemObject) return kAudioHardwareBadObjectError;
  if (!address || address->mSelector != kAudioHardwarePropertyDefaultOutputDevice ||
      address->mScope != kAudioObjectPropertyScopeGlobal || address->mElement != kAudioObjectPropertyElementMain) {
    return kAudioHardwareUnknownPropertyError;
  }
  return kAudioHardwareNoError;
}

}  // namespace

OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32, const void*, UInt32* ioDataSize, void* outData) {
  if (OSStatus status = CheckDefaultOutputAddress(inObjectID, inAddress); status != kAudioHardwareNoError) {
    return status;
  }
  if (!ioDataSize || !outData) return kAudioHardwareIllegalOperationError;
  // A larger buffer is accepted. Only four bytes are written and ioDataSize is cut to match: room
  // 8 gives 4 bytes written and *ioDataSize 4.
  if (*ioDataSize < sizeof(AudioDeviceID)) return kAudioHardwareBadPropertySizeError;
  AudioDeviceID device = kAudioObjectUnknown;
  const OSStatus status = media::SimulatedMachine::shared().getDefaultOutputDevice(&device);
  // When a get failure has been set, it returns here, leaving outData and *ioDataSize as the
  // caller had them.
  if (status != kAudioHardwareNoError) return status;
  std::memcpy(outData, &device, sizeof(device));
  *ioDataSize = sizeof(device);
  return kAudioHardwareNoError;
}

OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32, const void*, UInt32 inDataSize, const void* inData) {
  if (OSStatus status = CheckDefaultOutputAddress(inObjectID, inAddress); status != kAudioHardwareNoError) {
    return status;
  }
  if (!inData) return kAudioHardwareIllegalOperationError;
  // Unlike the read, the write needs exactly four bytes. A size of 8 gets the bad-size error.
  if (inDataSize != sizeof(AudioDeviceID)) return kAudioHardwareBadPropertySizeError;
  AudioDeviceID device = kAudioObjectUnknown;
  std::memcpy(&device, inData, sizeof(device));
  // The machine answers the bad-device error for any identifier that no plugged speaker has, 0
  // included.
  return media::SimulatedMachine::shared().setDefaultOutputDevice(device);
}

OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener, void* inClientData) {
  if (OSStatus status = CheckDefaultOutputAddress(inObjectID, inAddress); status != kAudioHardwareNoError) {
    return status;
  }
  if (!inListener) return kAudioHardwareIllegalOperationError;
  // Duplicate registrations are kept apart. The same listener and client data added twice is
  // called twice per change and must be removed twice.
  media::AudioListenerThread::shared().add(inObjectID, *inAddress, inListener, inClientData);
  return kAudioHardwareNoError;
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener, void* inClientData) {
  if (OSStatus status = CheckDefaultOutputAddress(inObjectID, inAddress); status != kAudioHardwareNoError) {
    return status;
  }
  // Removing something never added answers the illegal-operation error. Off the listener thread,
  // this blocks while a call of that registration is running.
  const bool removed = media::AudioListenerThread::shared().remove(inObjectID, *inAddress, inListener, inClientData);
  return removed ? kAudioHardwareNoError : kAudioHardwareIllegalOperationError;
}
