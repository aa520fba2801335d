#ifndef PPAPI_RTC_DEVICE_INFO_H_
#define PPAPI_RTC_DEVICE_INFO_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One camera, microphone or speaker as an engine lists it. Either value may
// be missing (nil).
class PPApiRTCDeviceInfo {
 public:
  virtual ~PPApiRTCDeviceInfo() = default;
  virtual std::optional<std::string> deviceId() const = 0;
  virtual std::optional<std::string> deviceName() const = 0;
};

using PPApiRTCDeviceList = std::vector<std::shared_ptr<PPApiRTCDeviceInfo>>;

// Device kinds across the engine interface.
enum PPApiRTCDeviceKind : int {
  kPPApiRTCDeviceCamera = 1,
  kPPApiRTCDeviceMicrophone = 2,
  kPPApiRTCDeviceSpeaker = 3,
};

#endif
