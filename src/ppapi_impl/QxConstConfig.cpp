/*
 * Reads the host application's JSON settings once in Load, then hands out single settings checked
 * against a Rule. Load walks up from the main bundle to the host and reads the file with a size
 * limit. It parses the file and keeps it only when it is a dictionary, along with the keys whose
 * values nested too deep. Setting applies that list and the rule, and LowerHexSetting and
 * FlagSetting build the rules for their kinds.
 */
#include "QxConstConfig.h"

#include <algorithm>
#include <string_view>

#include "Foundation/Bundle.h"
#include "Foundation/Log.h"
#include "Foundation/RegularFile.h"

namespace {

constexpr int kFoldersUpToHostApplication = 3;

bool IsLowerHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

QxConstConfig::QxConstConfig(ns::Value settings, std::vector<std::string> tooDeep)
    : settings_(std::move(settings)), tooDeep_(std::move(tooDeep)) {}

QxConstConfig QxConstConfig::Load() {
  std::string hostPath = ns::Bundle::mainBundle().bundlePath();
  // Each pass drops the last path component, so a path a/b/c/d/e becomes a/b after three passes.
  for (int i = 0; i < kFoldersUpToHostApplication; ++i) hostPath = ns::StringByDeletingLastPathComponent(hostPath);
  const std::optional<std::string> path = ns::Bundle::bundleWithPath(hostPath).pathForResource("ConstConfig", "json");
  if (!path) return {};
  const ns::RegularFileContents file = ns::ReadRegularFile(*path, ns::kLargestSettingsFile);
  // A missing file is the ordinary case of having no settings, so it is not logged.
  if (file.status == ns::RegularFileContents::Status::kMissing) return {};
  if (file.status != ns::RegularFileContents::Status::kRead) {
    ns::Log("ConstConfig: the file %s; no setting is read", file.problem.c_str());
    return {};
  }
  const std::string& text = file.bytes;
  std::string error;
  // A value too deep to read spoils its own setting only.
  std::vector<std::string> tooDeep;
  std::optional<ns::Value> config = ns::Value::FromJSON(text, &tooDeep, &error);
  if (!config) {
    ns::Log("json解析失败：%s", error.c_str());
    return {};
  }
  if (!config->isDictionary()) {
    ns::Log("ConstConfig: the file is not a dictionary; no setting is read");
    return {};
  }
  return QxConstConfig(std::move(*config), std::move(tooDeep));
}

std::optional<ns::Value> QxConstConfig::Setting(const char* key, const Rule& rule) const {
  // A key whose value was too deep to parse is reported, with the nesting limit, before its value
  // is ever looked at.
  if (std::find(tooDeep_.begin(), tooDeep_.end(), key) != tooDeep_.end()) {
    ns::Log("ConstConfig: \"%s\" is not a value nested at most %d deep; %s", key, ns::Value::kDeepestNesting,
            rule.instead.c_str());
    return std::nullopt;
  }
  // An absent key gives nullopt without a log. A default-constructed config has no settings, so
  // every key is absent.
  std::optional<ns::Value> value = settings_ ? settings_->get(key) : std::nullopt;
  if (!value || rule.usable(*value)) return value;
  ns::Log("ConstConfig: \"%s\" is not %s; %s", key, rule.expected.c_str(), rule.instead.c_str());
  return std::nullopt;
}

std::optional<std::string> QxConstConfig::LowerHexSetting(const char* key, size_t digits, const char* instead) const {
  // For digits 8, the log says "8 lowercase hexadecimal digits". The text must be exactly that
  // long, so uppercase or padded text fails.
  const Rule rule{std::to_string(digits) + " lowercase hexadecimal digits", instead, [digits](const ns::Value& value) {
                    return value.isString() && IsLowerHex(value.stringValue(), digits);
                  }};
  const std::optional<ns::Value> value = Setting(key, rule);
  return value ? std::optional<std::string>(value->stringValue()) : std::nullopt;
}

std::optional<bool> QxConstConfig::FlagSetting(const char* key, const char* instead) const {
  // Texts stay usable: the platform reads "YES" or "1" as true.
  const Rule rule{"true or false", instead,
                  [](const ns::Value& value) { return value.isNumber() || value.isString(); }};
  const std::optional<ns::Value> value = Setting(key, rule);
  return value ? std::optional<bool>(value->boolValue()) : std::nullopt;
}
