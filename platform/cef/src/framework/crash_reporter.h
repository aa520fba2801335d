#ifndef CEF_SRC_FRAMEWORK_CRASH_REPORTER_H_
#define CEF_SRC_FRAMEWORK_CRASH_REPORTER_H_

#include <string>

namespace cef_framework {

// Crash reporting of the process: on when its command line carries
// "--enable-crash-reporting". Keys set while on go to the transcript.
// Main thread.
class CrashReporter {
 public:
  static void SetEnabled(bool enabled);
  static bool Enabled();
  static void SetKeyValue(const std::string& key, const std::string& value);
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_CRASH_REPORTER_H_
