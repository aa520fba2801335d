#ifndef QX_CONST_CONFIG_H_
#define QX_CONST_CONFIG_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "Foundation/Value.h"

// The host application's settings: its resource "ConstConfig" of type
// "json". The host application is the bundle three folders above the
// running process's main bundle. Any thread.
class QxConstConfig {
 public:
  // The parsed file; nullopt when it is missing or unreadable, or when it
  // is not JSON (which is logged).
  static std::optional<ns::Value> Load();
  // Whether a setting is a key of exactly `digits` lowercase hexadecimal
  // digits, the form of the engines' ids and certificates.
  static bool IsLowerHex(std::string_view text, size_t digits);
};

#endif
