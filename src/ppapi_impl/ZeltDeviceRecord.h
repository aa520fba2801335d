#ifndef ZELT_DEVICE_RECORD_H_
#define ZELT_DEVICE_RECORD_H_

#include <memory>
#include <optional>
#include <string>

#include "PPApiRTCDeviceInfo.h"
#include "ZeltMac/ZeltDeviceInfo.h"

// A device the Zelt SDK listed, as the engine interface hands it on.
// Immutable; any thread.
class ZeltDeviceRecord : public PPApiRTCDeviceInfo {
 public:
  explicit ZeltDeviceRecord(std::shared_ptr<ZeltDeviceInfo> device) : device_(std::move(device)) {}

  std::optional<std::string> deviceId() const override;
  std::optional<std::string> deviceName() const override;

 private:
  const std::shared_ptr<ZeltDeviceInfo> device_;
};

#endif
