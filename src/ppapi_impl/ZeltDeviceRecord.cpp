/*
 * Reads the id and name from the wrapped SDK device; a null device gives nullopt for both.
 */
#include "ZeltDeviceRecord.h"

std::optional<std::string> ZeltDeviceRecord::deviceId() const {
  if (!device_) return std::nullopt;
  return device_->deviceId();
}

std::optional<std::string> ZeltDeviceRecord::deviceName() const {
  if (!device_) return std::nullopt;
  return device_->deviceName();
}
