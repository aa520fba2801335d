#ifndef QX_CONST_CONFIG_H_
#define QX_CONST_CONFIG_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Value.h"

// The host application's settings: its resource "ConstConfig" of type
// "json". The host application is the bundle three folders above the
// running process's main bundle. A plain value; any thread.
//
// A setting that is there but cannot be used is said once in the system
// log, the same way for every setting, and its default applies.
class QxConstConfig {
 public:
  // What a setting must be, and what applies when it is not.
  struct Rule {
    std::string expected;  // "true or false"
    std::string instead;   // "the normal servers are used"
    std::function<bool(const ns::Value&)> usable;
  };

  // No settings at all.
  QxConstConfig() = default;
  // These settings; the keys in tooDeep held values nested too deep to be
  // read (see ns::Value::kDeepestNesting).
  explicit QxConstConfig(ns::Value settings, std::vector<std::string> tooDeep = {});

  // The file's settings; none when it is missing, or when it is unreadable
  // (not a regular file, or a read fails), not JSON or not a dictionary
  // (these three logged).
  static QxConstConfig Load();
  // The setting under key when it is there and usable; nullopt when it is
  // absent, or there and unusable (logged).
  std::optional<ns::Value> Setting(const char* key, const Rule& rule) const;
  // A text of exactly `digits` lowercase hexadecimal digits, the form of
  // the engines' ids and certificates.
  std::optional<std::string> LowerHexSetting(const char* key, size_t digits, const char* instead) const;
  // true or false (a number reads as the platform reads it).
  std::optional<bool> FlagSetting(const char* key, const char* instead) const;

 private:
  std::optional<ns::Value> settings_;
  std::vector<std::string> tooDeep_;
};

#endif
