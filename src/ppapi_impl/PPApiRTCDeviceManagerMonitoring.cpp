// The device manager's availability queries and plug monitoring.

#include <cstdio>
#include <any>
#include <set>
#include <utility>

#include "AVFoundation/AVCaptureDevice.h"
#include "Foundation/Log.h"
#include "Foundation/ProcessInfo.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCInstanceInterface.h"

namespace {

// Capture needs the user's leave from this version on.
constexpr ns::OperatingSystemVersion kAuthorizationSince{10, 14, 0};

// Registered with AOPropertyListenerProc, so it names the same property as the device manager's
// default-output reads and writes.
constexpr AudioObjectPropertyAddress kDefaultOutputAddress = {
    kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};

bool ChecksAuthorization() {
  return ns::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion(kAuthorizationSince);
}

// Only Restricted and Denied count as unavailable, so a not-yet-asked status reads as available. A
// Restricted status is therefore neither available nor denied.
bool IsAvailable(const av::AVMediaType& mediaType) {
  if (!ChecksAuthorization()) return true;
  const av::AVAuthorizationStatus status = av::AVCaptureDevice::authorizationStatusForMediaType(mediaType);
  return status != av::AVAuthorizationStatusRestricted && status != av::AVAuthorizationStatusDenied;
}

bool IsDenied(const av::AVMediaType& mediaType) {
  if (!ChecksAuthorization()) return false;
  return av::AVCaptureDevice::authorizationStatusForMediaType(mediaType) == av::AVAuthorizationStatusDenied;
}

// The comparison is against an optional, so entries without an id never match, and null entries
// are skipped.
bool ListsId(const PPApiRTCDeviceList& list, const std::string& id) {
  for (const std::shared_ptr<PPApiRTCDeviceInfo>& device : list) {
    if (device && device->deviceId() == id) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Availability

bool PPApiRTCDeviceManager::isCameraAvailable() { return IsAvailable(av::AVMediaTypeVideo); }
bool PPApiRTCDeviceManager::isCameraDenied() { return IsDenied(av::AVMediaTypeVideo); }
bool PPApiRTCDeviceManager::isAudioAvailable() { return IsAvailable(av::AVMediaTypeAudio); }
bool PPApiRTCDeviceManager::isAudioDenied() { return IsDenied(av::AVMediaTypeAudio); }

// ---------------------------------------------------------------------------
// Monitoring

void PPApiRTCDeviceManager::startMonitoring() {
  // getDeviceList calls this on every listing; the flag keeps the observers and the audio listener
  // from being registered twice.
  if (_isMonitoring) return;
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  // The lambdas capture this. The shared manager is never destroyed, so it outlives the observers.
  _connectedObserver = center.addObserver(av::AVCaptureDeviceWasConnectedNotification,
                                          [this](const ns::Notification& n) { onDeviceConnected(n); });
  _disconnectedObserver = center.addObserver(av::AVCaptureDeviceWasDisconnectedNotification,
                                             [this](const ns::Notification& n) { onDeviceDisconnected(n); });
  addAudioObjectPropertyListener();
  _isMonitoring = true;
}

void PPApiRTCDeviceManager::stopMonitoring() {
  if (!_isMonitoring) return;
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  center.removeObserver(_connectedObserver);
  center.removeObserver(_disconnectedObserver);
  _connectedObserver.reset();
  _disconnectedObserver.reset();
  // Removing the listener also restores the user's default output. A later reset from
  // setRTCInstance(null) then returns early, because the saved id is already cleared on success.
  removeAudioObjectPropertyListener();
  _isMonitoring = false;
}

void PPApiRTCDeviceManager::addAudioObjectPropertyListener() {
  // The saved output device is kept: only restoring it clears it.
  AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDefaultOutputAddress, AOPropertyListenerProc, this);
}

void PPApiRTCDeviceManager::removeAudioObjectPropertyListener() {
  AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDefaultOutputAddress, AOPropertyListenerProc, this);
  resetDefaultAudioOutputDeviceIfNeed();
}

void PPApiRTCDeviceManager::onDeviceConnected(const ns::Notification& notification) {
  handleCaptureNotification(notification);
}

void PPApiRTCDeviceManager::onDeviceDisconnected(const ns::Notification& notification) {
  handleCaptureNotification(notification);
}

// Either notification compares the kind in both directions: whatever came
// or went since the last list is reported, not only what the notification
// names.
void PPApiRTCDeviceManager::handleCaptureNotification(const ns::Notification& notification) {
  // The pointer form of any_cast yields null when the object holds another type, so notifications
  // without a capture device post nothing. Devices without an active format, or of any other media
  // type, also post nothing.
  const auto* device = std::any_cast<std::shared_ptr<av::AVCaptureDevice>>(&notification.object);
  if (!device || !*device || !(*device)->activeFormat()) return;
  const av::AVMediaType& mediaType = (*device)->activeFormat()->mediaType();
  if (mediaType == av::AVMediaTypeVideo) {
    diff(kPPApiRTCDeviceCamera);
  } else if (mediaType == av::AVMediaTypeAudio) {
    diff(kPPApiRTCDeviceMicrophone);
  }
}

void PPApiRTCDeviceManager::diff(int kind) {
  // Speakers have no stored list (getDeviceList keeps them in a local), so any other kind returns
  // here without listing.
  std::optional<PPApiRTCDeviceList>* stored = kind == kPPApiRTCDeviceCamera       ? &_cameraDeviceInfos
                                              : kind == kPPApiRTCDeviceMicrophone ? &_microphoneDeviceInfos
                                                                                  : nullptr;
  if (!stored) return;
  std::optional<PPApiRTCDeviceList> fresh = _rtcEngine ? _rtcEngine->enumerateDevices(kind) : std::nullopt;
  // No list is not a removal: the old list stays the base.
  if (!fresh) return;
  // The fresh list is stored before comparing, so the next diff compares against this one. For
  // example, old {A, B} and fresh {B, C} post A as gone and C as come.
  std::optional<PPApiRTCDeviceList> old = std::exchange(*stored, fresh);
  // The first list after setRTCInstance(null) or startup only becomes the base.
  if (!old) return;  // never listed: nothing to compare with

  // The set keeps an id listed twice in one list from posting twice. The passes cannot overlap:
  // one needs the id absent from fresh, the other absent from old.
  std::set<std::string> reported;
  for (const std::shared_ptr<PPApiRTCDeviceInfo>& device : *old) {
    std::optional<std::string> id = device ? device->deviceId() : std::nullopt;
    if (id && !ListsId(*fresh, *id) && reported.insert(*id).second) postPlugEvent(kind, *device, false);
  }
  reported.clear();
  for (const std::shared_ptr<PPApiRTCDeviceInfo>& device : *fresh) {
    std::optional<std::string> id = device ? device->deviceId() : std::nullopt;
    if (id && !ListsId(*old, *id) && reported.insert(*id).second) postPlugEvent(kind, *device, true);
  }
}

void PPApiRTCDeviceManager::postPlugEvent(int kind, const PPApiRTCDeviceInfo& device, bool connected) {
  // Without an element the event is dropped. diff has already stored the fresh list, so that
  // change is not reported later.
  if (!_pRTCInstance) return;
  ns::Value event = ns::Value::Dictionary();
  event.set("notify", ns::Value::String("onDevicePlugStats"));
  // Any kind other than camera is labelled microphone; diff only reaches here with those two
  // kinds.
  event.set("type", ns::Value::String(kind == kPPApiRTCDeviceCamera ? "camera" : "microphone"));
  if (std::optional<std::string> id = device.deviceId()) event.set("deviceId", ns::Value::String(*id));
  if (std::optional<std::string> name = device.deviceName()) event.set("deviceName", ns::Value::String(*name));
  event.set("stats", ns::Value::Number(connected ? 1 : 0));
  // The element receives the event as JSON text.
  _pRTCInstance->NotifyMesaage(event.JSONString());
}

// ---------------------------------------------------------------------------
// The default-output listener

OSStatus AOPropertyListenerProc(AudioObjectID, UInt32 inNumberAddresses,
                                const AudioObjectPropertyAddress* inAddresses, void*) {
  ns::Log("QxRTC AOPropertyListenerProc: an audio property changed");
  // Each changed address logs one line. A null address array logs only the first line.
  for (UInt32 i = 0; inAddresses && i < inNumberAddresses; ++i) {
    if (inAddresses[i].mSelector == kAudioHardwarePropertyDevices) {
      std::fputs("AOPropertyListenerProc: kAudioHardwarePropertyDevices\n", stderr);
      std::printf("QxRTC AOPropertyListenerProc 111111\n");
    } else {
      std::fputs("AOPropertyListenerProc: unknown message\n", stderr);
      std::printf("QxRTC AOPropertyListenerProc 222222\n");
    }
  }
  std::fflush(stdout);
  // Returning 0 tells the audio system the listener had no error.
  return 0;
}
