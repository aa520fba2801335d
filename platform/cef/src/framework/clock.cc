/*
 * Converts between cef_time_t records and milliseconds since 1970 in UTC through the C calendar
 * functions timegm and gmtime_r; Now reads the system clock and goes through the same conversion.
 */
#include "src/framework/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace cef_framework {
namespace {

constexpr int kMillisecondsPerSecond = 1000;

bool InRange(const cef_time_t& t) {
  // Day of week is not checked, day 31 passes for any month, and a second of 60 is let through.
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 &&
         t.day_of_month >= 1 && t.day_of_month <= 31 && t.hour >= 0 &&
         t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 60 && t.millisecond >= 0 && t.millisecond <= 999;
}

}  // namespace

cef_time_t Clock::Now() {
  using namespace std::chrono;
  const auto ms =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return FromEpochMilliseconds(static_cast<double>(ms));
}

std::optional<double> Clock::ToEpochMilliseconds(const cef_time_t& time) {
  if (!InRange(time))
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day_of_month;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  // timegm reads the fields as UTC and folds overflowing days into the next month.
  const time_t seconds = timegm(&tm);
  return static_cast<double>(seconds) * kMillisecondsPerSecond + time.millisecond;
}

cef_time_t Clock::FromEpochMilliseconds(double milliseconds) {
  // Flooring keeps the millisecond part non-negative before 1970: -1500 gives -2 s and 500 ms,
  // that is 23:59:58.500 on 1969-12-31.
  const double whole_seconds = std::floor(milliseconds / kMillisecondsPerSecond);
  const time_t seconds = static_cast<time_t>(whole_seconds);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  cef_time_t time{};
  time.year = tm.tm_year + 1900;
  time.month = tm.tm_mon + 1;
  time.day_of_week = tm.tm_wday;
  time.day_of_month = tm.tm_mday;
  time.hour = tm.tm_hour;
  time.minute = tm.tm_min;
  time.second = tm.tm_sec;
  time.millisecond =
      static_cast<int>(milliseconds - whole_seconds * kMillisecondsPerSecond);
  return time;
}

}  // namespace cef_framework
