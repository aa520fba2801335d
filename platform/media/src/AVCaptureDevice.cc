/*
 * Answers the capture-device class queries from the shared simulated machine. Authorisation is
 * read from its table for each media type, and the device list is rebuilt from its camera or
 * microphone list on every call.
 */
#include "AVFoundation/AVCaptureDevice.h"

#include "SimulatedMachine.h"

namespace av {

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const AVMediaType& mediaType) {
  return media::SimulatedMachine::shared().authorizationStatus(mediaType);
}

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devicesWithMediaType(const AVMediaType& mediaType) {
  using media::control::DeviceKind;
  std::vector<std::shared_ptr<AVCaptureDevice>> devices;
  // Any other media type, an empty one included, gives an empty list rather than an error.
  if (mediaType != AVMediaTypeVideo && mediaType != AVMediaTypeAudio) return devices;
  const DeviceKind kind = mediaType == AVMediaTypeVideo ? DeviceKind::kCamera : DeviceKind::kMicrophone;
  // Every device built in this call shares this one format, but each call makes new device
  // objects.
  auto format = std::make_shared<const AVCaptureDeviceFormat>(mediaType);
  for (const media::control::Device& device : media::SimulatedMachine::shared().devices(kind)) {
    devices.push_back(std::make_shared<AVCaptureDevice>(device.id, device.name, format));
  }
  return devices;
}

}  // namespace av
