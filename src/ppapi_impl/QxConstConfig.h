#ifndef QX_CONST_CONFIG_H_
#define QX_CONST_CONFIG_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Foundation/Value.h"

// The host application's settings: its resource "ConstConfig" of type
// "json". The host application is the bundle three folders above the
// running process's main bundle. Any thread.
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

  // The parsed file; nullopt when it is missing or unreadable, or when it
  // is not JSON or not a dictionary (both logged).
  static std::optional<ns::Value> Load();
  // The setting under key when it is there and usable; nullopt when it is
  // absent, or there and unusable (logged).
  static std::optional<ns::Value> Setting(const std::optional<ns::Value>& config, const char* key,
                                          const Rule& rule);
  // A text of exactly `digits` lowercase hexadecimal digits, the form of
  // the engines' ids and certificates.
  static std::optional<std::string> LowerHexSetting(const std::optional<ns::Value>& config, const char* key,
                                                    size_t digits, const char* instead);
  // true or false (a number reads as the platform reads it).
  static std::optional<bool> FlagSetting(const std::optional<ns::Value>& config, const char* key,
                                         const char* instead);
};

#endif
