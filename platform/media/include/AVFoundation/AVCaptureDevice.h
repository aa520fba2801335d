#ifndef AVFOUNDATION_AV_CAPTURE_DEVICE_H_
#define AVFOUNDATION_AV_CAPTURE_DEVICE_H_

#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVCaptureDeviceFormat.h"
#include "AVFoundation/AVMediaFormat.h"

namespace av {

enum AVAuthorizationStatus : int {
  AVAuthorizationStatusNotDetermined = 0,
  AVAuthorizationStatusRestricted = 1,
  AVAuthorizationStatusDenied = 2,
  AVAuthorizationStatusAuthorized = 3,
};

// Posted on the main thread's run loop through ns::NotificationCenter's
// default centre when a camera or microphone comes or goes; the
// notification's object is a std::shared_ptr<AVCaptureDevice>.
inline constexpr const char* AVCaptureDeviceWasConnectedNotification = "AVCaptureDeviceWasConnectedNotification";
inline constexpr const char* AVCaptureDeviceWasDisconnectedNotification =
    "AVCaptureDeviceWasDisconnectedNotification";

// A camera or microphone of the machine. Immutable; any thread.
class AVCaptureDevice {
 public:
  AVCaptureDevice(std::string uniqueID, std::string localizedName, std::shared_ptr<const AVCaptureDeviceFormat> format)
      : unique_id_(std::move(uniqueID)), localized_name_(std::move(localizedName)), format_(std::move(format)) {}

  // Whether the user let this application capture that media. Reads only:
  // never asks the user. Any thread.
  static AVAuthorizationStatus authorizationStatusForMediaType(const AVMediaType& mediaType);
  // The devices present now that capture that media, in the order they came.
  static std::vector<std::shared_ptr<AVCaptureDevice>> devicesWithMediaType(const AVMediaType& mediaType);

  const std::string& uniqueID() const { return unique_id_; }
  const std::string& localizedName() const { return localized_name_; }
  // Null when the device has none.
  const std::shared_ptr<const AVCaptureDeviceFormat>& activeFormat() const { return format_; }
  bool hasMediaType(const AVMediaType& mediaType) const { return format_ && format_->mediaType() == mediaType; }

 private:
  const std::string unique_id_;
  const std::string localized_name_;
  const std::shared_ptr<const AVCaptureDeviceFormat> format_;
};

}  // namespace av

#endif
