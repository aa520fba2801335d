/*
 * Holds one device's id and name, fixed at construction and read back by const reference.
 */
#ifndef ZELTMAC_ZELT_DEVICE_INFO_H_
#define ZELTMAC_ZELT_DEVICE_INFO_H_

#include <string>
#include <utility>

// One camera, microphone or speaker. Immutable.
class ZeltDeviceInfo {
 public:
  // Takes both strings by value and moves them in, so temporaries cost no extra copy.
  ZeltDeviceInfo(std::string deviceId, std::string deviceName)
      : deviceId_(std::move(deviceId)), deviceName_(std::move(deviceName)) {}

  const std::string& deviceId() const { return deviceId_; }
  const std::string& deviceName() const { return deviceName_; }

 private:
  std::string deviceId_;
  std::string deviceName_;
};

#endif
