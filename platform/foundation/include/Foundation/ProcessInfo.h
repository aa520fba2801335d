#ifndef FOUNDATION_PROCESS_INFO_H_
#define FOUNDATION_PROCESS_INFO_H_

#include <cstdint>

namespace ns {

struct OperatingSystemVersion {
  int64_t majorVersion = 0;
  int64_t minorVersion = 0;
  int64_t patchVersion = 0;
};

// What the process knows of the system it runs on. Callable from any
// thread.
class ProcessInfo {
 public:
  static ProcessInfo& processInfo();

  OperatingSystemVersion operatingSystemVersion() const;
  // The platform's availability test: the running system is this version
  // or later.
  bool isOperatingSystemAtLeastVersion(const OperatingSystemVersion& version) const;
};

}  // namespace ns

#endif
