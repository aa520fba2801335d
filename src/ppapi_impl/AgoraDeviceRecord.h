#ifndef AGORA_DEVICE_RECORD_H_
#define AGORA_DEVICE_RECORD_H_

#include <optional>
#include <string>

#include "AgoraRtcKit/AgoraObjects.h"
#include "PPApiRTCDeviceInfo.h"

// One device of the Agora kit's lists, as the device manager reads it.
// Immutable; any thread.
class AgoraDeviceRecord : public PPApiRTCDeviceInfo {
 public:
  explicit AgoraDeviceRecord(AgoraRtcDeviceInfo info) : info_(std::move(info)) {}

  std::optional<std::string> deviceId() const override { return info_.deviceId; }
  std::optional<std::string> deviceName() const override { return info_.deviceName; }

 private:
  const AgoraRtcDeviceInfo info_;
};

#endif
