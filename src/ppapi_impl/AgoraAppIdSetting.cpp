#include "AgoraAppIdSetting.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "Foundation/Bundle.h"
#include "Foundation/Log.h"
#include "Foundation/Value.h"

namespace {

constexpr const char* kConfigResource = "ConstConfig";
constexpr const char* kConfigType = "json";
constexpr int kFoldersAboveMainBundle = 3;
constexpr size_t kAppIdLength = 32;

std::optional<std::string> ConfigText() {
  std::string host = ns::Bundle::mainBundle().bundlePath();
  for (int i = 0; i < kFoldersAboveMainBundle; ++i) host = ns::StringByDeletingLastPathComponent(host);
  const std::optional<std::string> path = ns::Bundle::bundleWithPath(host).pathForResource(kConfigResource, kConfigType);
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

bool AgoraAppIdSetting::IsValid(std::string_view appId) {
  if (appId.size() != kAppIdLength) return false;
  for (char c : appId) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string AgoraAppIdSetting::Read() {
  const std::optional<std::string> text = ConfigText();
  if (!text) return kBuiltInAppId;
  std::string error;
  const std::optional<ns::Value> config = ns::Value::FromJSON(*text, &error);
  if (!config) {
    ns::Log("QxRTC: ConstConfig is not JSON (%s); the built-in Agora application id is used", error.c_str());
    return kBuiltInAppId;
  }
  if (!config->has(kConfigKey)) return kBuiltInAppId;
  const std::optional<std::string> appId = config->stringForKey(kConfigKey);
  if (!appId || !IsValid(*appId)) {
    ns::Log("QxRTC: ConstConfig's %s is not 32 lowercase hexadecimal digits; the built-in one is used", kConfigKey);
    return kBuiltInAppId;
  }
  return *appId;
}
