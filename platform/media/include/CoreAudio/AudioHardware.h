#ifndef COREAUDIO_AUDIO_HARDWARE_H_
#define COREAUDIO_AUDIO_HARDWARE_H_

// The audio system's objects and their properties. The system object holds
// the machine-wide properties, among them the default output device.

#include <cstdint>

using UInt32 = uint32_t;
using OSStatus = int32_t;
using AudioObjectID = UInt32;
using AudioDeviceID = AudioObjectID;
using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;

// Four-character codes, first character in the highest byte.
constexpr UInt32 AudioFourCharCode(const char (&code)[5]) {
  return static_cast<UInt32>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<UInt32>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<UInt32>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<UInt32>(static_cast<unsigned char>(code[3]));
}

struct AudioObjectPropertyAddress {
  AudioObjectPropertySelector mSelector;
  AudioObjectPropertyScope mScope;
  AudioObjectPropertyElement mElement;
};

inline constexpr AudioObjectID kAudioObjectUnknown = 0;
inline constexpr AudioObjectID kAudioObjectSystemObject = 1;

inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = AudioFourCharCode("dev#");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultOutputDevice = AudioFourCharCode("dOut");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = AudioFourCharCode("glob");
inline constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;

inline constexpr OSStatus kAudioHardwareNoError = 0;
inline constexpr OSStatus kAudioHardwareUnspecifiedError = static_cast<OSStatus>(AudioFourCharCode("what"));
inline constexpr OSStatus kAudioHardwareUnknownPropertyError = static_cast<OSStatus>(AudioFourCharCode("who?"));
inline constexpr OSStatus kAudioHardwareBadPropertySizeError = static_cast<OSStatus>(AudioFourCharCode("!siz"));
inline constexpr OSStatus kAudioHardwareIllegalOperationError = static_cast<OSStatus>(AudioFourCharCode("nope"));
inline constexpr OSStatus kAudioHardwareBadObjectError = static_cast<OSStatus>(AudioFourCharCode("!obj"));
inline constexpr OSStatus kAudioHardwareBadDeviceError = static_cast<OSStatus>(AudioFourCharCode("!dev"));

// Called on the audio system's own thread, never on the caller's, with the
// addresses whose values changed. Answers 0.
using AudioObjectPropertyListenerProc = OSStatus (*)(AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                                     const AudioObjectPropertyAddress* inAddresses,
                                                     void* inClientData);

// Any thread. ioDataSize: in, the room at outData; out, the bytes written.
OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* ioDataSize,
                                    void* outData);
OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32 inDataSize,
                                    const void* inData);
// Every added listener is called once per change, until removed. Once
// removal returns the listener is not running and is never called again
// (unless removal happens inside a listener call).
OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener, void* inClientData);
OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener, void* inClientData);

#endif
