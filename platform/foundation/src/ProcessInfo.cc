/*
 * Reports a process-wide operating system version, which is 10.15.7 until
 * SetOperatingSystemVersion replaces it, and compares it with a requested version. The mutex keeps
 * reads and sets from different threads apart.
 */
#include "Foundation/ProcessInfo.h"

#include <mutex>
#include <tuple>

#include "foundation_control.h"

namespace ns {

namespace {
std::mutex g_version_mutex;
// A system recent enough for capture authorisation to apply.
OperatingSystemVersion g_version{10, 15, 7};  // guarded by g_version_mutex
}  // namespace

namespace control {
void SetOperatingSystemVersion(OperatingSystemVersion version) {
  std::lock_guard<std::mutex> lock(g_version_mutex);
  g_version = version;
}
}  // namespace control

ProcessInfo& ProcessInfo::processInfo() {
  static ProcessInfo info;
  return info;
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const {
  std::lock_guard<std::mutex> lock(g_version_mutex);
  return g_version;
}

bool ProcessInfo::isOperatingSystemAtLeastVersion(const OperatingSystemVersion& version) const {
  const OperatingSystemVersion running = operatingSystemVersion();
  // std::tie compares major, then minor, then patch. A running 10.15.7 meets 10.14.9 and 10.15.7
  // but not 11.0.0.
  return std::tie(running.majorVersion, running.minorVersion, running.patchVersion) >=
         std::tie(version.majorVersion, version.minorVersion, version.patchVersion);
}

}  // namespace ns
