/*
 * Formats a printf-style message, sends it to syslog at notice level, and then passes it to any
 * tap installed through the control surface.
 */
#include "Foundation/Log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "foundation_control.h"

namespace ns {

namespace {
std::mutex g_log_mutex;
std::function<void(const std::string&)> g_log_tap;  // guarded by g_log_mutex
}  // namespace

namespace control {
void SetLogTap(std::function<void(const std::string&)> tap) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log_tap = std::move(tap);
}
}  // namespace control

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  // vsnprintf consumes its va_list, so this measuring pass uses a copy. A negative length logs an
  // empty line.
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The +1 lets vsnprintf write its terminator into the slot std::string keeps after the last
  // character.
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
  va_end(args);

  syslog(LOG_NOTICE, "%s", line.c_str());
  std::lock_guard<std::mutex> lock(g_log_mutex);
  // The tap runs under the non-recursive mutex, so a tap that calls Log or SetLogTap blocks
  // forever.
  if (g_log_tap) g_log_tap(line);
}

}  // namespace ns
