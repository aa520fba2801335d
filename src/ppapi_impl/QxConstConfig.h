#ifndef QX_CONST_CONFIG_H_
#define QX_CONST_CONFIG_H_

#include <optional>

#include "Foundation/Value.h"

// The host application's settings: its resource "ConstConfig" of type
// "json". The host application is the bundle three folders above the
// running process's main bundle. Any thread.
class QxConstConfig {
 public:
  // The parsed file; nullopt when it is missing or unreadable, or when it
  // is not JSON (which is logged).
  static std::optional<ns::Value> Load();
};

#endif
