/*
 * Answers the configured application id when the setting yields one, else the built-in id.
 */
#include "AgoraAppIdSetting.h"

#include "QxConstConfig.h"

namespace {

constexpr size_t kAppIdLength = 32;

}  // namespace

std::string AgoraAppIdSetting::Read() {
  return QxConstConfig::Load().LowerHexSetting(kConfigKey, kAppIdLength, "the built-in id is used").value_or(kBuiltInAppId);
}
