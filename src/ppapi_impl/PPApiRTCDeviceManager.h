#ifndef PPAPI_RTC_DEVICE_MANAGER_H_
#define PPAPI_RTC_DEVICE_MANAGER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CoreAudio/AudioHardware.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Value.h"
#include "PPApiRTCEngineInterface.h"
#include "QxChoiceWriter.h"

class PPApiRTCInstanceInterface;

// The process's one device manager: lists and selects devices through the
// registered adapter, remembers the chosen microphone and speaker in the
// user defaults, moves the system's default output to the chosen speaker
// and back, and reports cameras and microphones that come or go to the
// engine element.
//
// Lives on the Pepper main thread (the capture-device notifications arrive
// there too, through the main run loop); the four availability queries
// keep no state and may be called from any thread.
class PPApiRTCDeviceManager {
 public:
  // Made on first use, from any thread; never destroyed.
  static PPApiRTCDeviceManager& sharedInstance();

  // Null also stops monitoring and restores the user's default output
  // device, whether or not monitoring ran.
  void setRTCInstance(PPApiRTCInstanceInterface* rtcInstance);
  // The module unloads: the choices not saved by then stay unsaved, logged.
  void stopSavingChoices();
  void setRTCEngine(std::shared_ptr<PPApiRTCEngineInterface> rtcEngine);

  // The "onDeviceList" dictionary; re-applies saved choices and starts
  // monitoring.
  ns::Value getDeviceList();
  // Each answers the adapter's status (0 accepted), -1 for a null id or no
  // adapter. An accepted microphone or speaker is saved; an accepted
  // speaker also becomes the default output device when its id names one.
  int setCameraDevice(const char* deviceId);
  int setMicrophoneDevice(const char* deviceId);
  int setSpeakerDevice(const char* deviceId);
  // Passed to the adapter unchanged; 0 without one.
  int setMicrophoneVolume(int volume);
  int setSpeakerVolume(int volume);
  int getMicrophoneVolume();
  int getSpeakerVolume();

  // Makes the device that the id names (its audio device identifier in
  // whole decimal text) the default output, first saving the user's own
  // default if none is saved. True when the default is that device now.
  bool setDefaultAudioOutputDevice(const std::string& deviceId);
  // Puts the saved default back; forgets it once it is back, or when the
  // device has gone.
  void resetDefaultAudioOutputDeviceIfNeed();

  // Capture authorisation; before macOS 10.14 every answer is permissive.
  static bool isCameraAvailable();
  static bool isCameraDenied();
  static bool isAudioAvailable();
  static bool isAudioDenied();

  void startMonitoring();
  void stopMonitoring();
  void onDeviceConnected(const ns::Notification& notification);
  void onDeviceDisconnected(const ns::Notification& notification);
  // Lists the kind afresh and posts one "onDevicePlugStats" for every
  // device that came or went since the last list.
  void diff(int kind);
  void addAudioObjectPropertyListener();
  void removeAudioObjectPropertyListener();

  // For tests: what the manager holds now.
  PPApiRTCInstanceInterface* rtcInstance() const { return _pRTCInstance; }
  const std::shared_ptr<PPApiRTCEngineInterface>& rtcEngine() const { return _rtcEngine; }
  bool isMonitoring() const { return _isMonitoring; }
  AudioDeviceID oldDefaultOutputID() const { return _oldDefaultOutputID; }

 private:
  PPApiRTCDeviceManager();

  // Whether an accepted microphone or speaker is saved: a choice is; one
  // put back from the saved choices is in the file already.
  enum class Saving { kChoice, kNone };
  int selectMicrophone(const char* deviceId, Saving saving);
  int selectSpeaker(const char* deviceId, Saving saving);
  void saveChoice(const char* key, const std::string& deviceId);
  // Lists one kind, keeping the old list when the adapter gives none.
  ns::Value listDevices(int kind, std::optional<PPApiRTCDeviceList>* stored);
  // The saved id when it names a listed device and the adapter accepts it
  // again, else the adapter's default; nullopt when neither.
  std::optional<std::string> chooseDefault(int kind, const ns::Value& entries);
  void handleCaptureNotification(const ns::Notification& notification);
  void postPlugEvent(int kind, const PPApiRTCDeviceInfo& device, bool connected);

  bool _isMonitoring = false;
  std::optional<PPApiRTCDeviceList> _cameraDeviceInfos;
  std::optional<PPApiRTCDeviceList> _microphoneDeviceInfos;
  std::shared_ptr<PPApiRTCEngineInterface> _rtcEngine;
  PPApiRTCInstanceInterface* _pRTCInstance = nullptr;
  // The user's own default output device before our first switch; 0: none.
  AudioDeviceID _oldDefaultOutputID = kAudioObjectUnknown;
  ns::ObserverToken _connectedObserver;
  ns::ObserverToken _disconnectedObserver;
  QxChoiceWriter _choiceWriter;
};

// The default-output listener: logs, changes nothing. Runs on the audio
// system's thread.
OSStatus AOPropertyListenerProc(AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                const AudioObjectPropertyAddress* inAddresses, void* inClientData);

#endif
