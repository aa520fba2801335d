#ifndef ZELT_SDK_SDK_LOG_H_
#define ZELT_SDK_SDK_LOG_H_

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace zelt {

// The SDK's log file, one for the process. Any thread.
class SdkLog {
 public:
  static SdkLog& Shared();

  // Appends to the file from now on, making its folder when missing; the
  // empty path, or one that names anything but a regular file (a pipe, a
  // device, a folder), stops logging.
  void SetFile(const std::string& path);
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

 private:
  SdkLog() = default;

  std::mutex mutex_;
  std::FILE* file_ = nullptr;  // guarded by mutex_
};

}  // namespace zelt

#endif
