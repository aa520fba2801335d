// Calendar times in UTC and their distance in milliseconds.
#ifndef CEF_SRC_FRAMEWORK_CLOCK_H_
#define CEF_SRC_FRAMEWORK_CLOCK_H_

#include <optional>

#include "include/internal/cef_types.h"

namespace cef_framework {

class Clock {
 public:
  static cef_time_t Now();
  // Milliseconds since 1970-01-01 UTC, or none for a record out of range.
  static std::optional<double> ToEpochMilliseconds(const cef_time_t& time);
  static cef_time_t FromEpochMilliseconds(double milliseconds);
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_CLOCK_H_
