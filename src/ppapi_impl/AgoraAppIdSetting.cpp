#include "AgoraAppIdSetting.h"

#include <optional>

#include "Foundation/Log.h"
#include "Foundation/Value.h"
#include "QxConstConfig.h"

namespace {

constexpr size_t kAppIdLength = 32;

}  // namespace

bool AgoraAppIdSetting::IsValid(std::string_view appId) { return QxConstConfig::IsLowerHex(appId, kAppIdLength); }

std::string AgoraAppIdSetting::Read() {
  // A file that is not JSON is logged by the loader.
  const std::optional<ns::Value> config = QxConstConfig::Load();
  if (!config || !config->has(kConfigKey)) return kBuiltInAppId;
  const std::optional<std::string> appId = config->stringForKey(kConfigKey);
  if (!appId || !IsValid(*appId)) {
    ns::Log("QxRTC: ConstConfig's %s is not 32 lowercase hexadecimal digits; the built-in one is used", kConfigKey);
    return kBuiltInAppId;
  }
  return *appId;
}
