#include "AgoraAppIdSetting.h"

#include <optional>

#include "QxConstConfig.h"

namespace {

constexpr size_t kAppIdLength = 32;

}  // namespace

bool AgoraAppIdSetting::IsValid(std::string_view appId) { return QxConstConfig::IsLowerHex(appId, kAppIdLength); }

std::string AgoraAppIdSetting::Read() {
  return QxConstConfig::LowerHexSetting(QxConstConfig::Load(), kConfigKey, kAppIdLength, "the built-in id is used")
      .value_or(kBuiltInAppId);
}
