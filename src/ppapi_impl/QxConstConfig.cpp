#include "QxConstConfig.h"

#include <fstream>
#include <iterator>
#include <string>

#include "Foundation/Bundle.h"
#include "Foundation/Log.h"

namespace {

constexpr int kFoldersUpToHostApplication = 3;

}  // namespace

bool QxConstConfig::IsLowerHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<ns::Value> QxConstConfig::Load() {
  std::string hostPath = ns::Bundle::mainBundle().bundlePath();
  for (int i = 0; i < kFoldersUpToHostApplication; ++i) hostPath = ns::StringByDeletingLastPathComponent(hostPath);
  const std::optional<std::string> path = ns::Bundle::bundleWithPath(hostPath).pathForResource("ConstConfig", "json");
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string error;
  std::optional<ns::Value> config = ns::Value::FromJSON(text, &error);
  if (!config) ns::Log("json解析失败：%s", error.c_str());
  return config;
}
