#include "SdkLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "ZeltMac/ZeltLog.h"

namespace zelt {

namespace {

bool IsRegular(const struct stat& info) { return S_ISREG(info.st_mode); }

// The file at path opened for appending, made when missing; null when the
// path names anything but a regular file. Opening a pipe for writing waits
// for a reader, and a device is no log: neither is opened, and opening
// never waits (the name is looked at again once open, since it may have
// been replaced in between).
std::FILE* OpenForAppending(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !IsRegular(info)) return nullptr;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = nullptr;
  if (::fstat(fd, &info) == 0 && IsRegular(info)) file = ::fdopen(fd, "a");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

SdkLog& SdkLog::Shared() {
  static SdkLog* log = new SdkLog();  // lives as long as the process
  return *log;
}

void SdkLog::SetFile(const std::string& path) {
  std::FILE* file = nullptr;
  if (!path.empty()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    file = OpenForAppending(path);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = file;
}

void SdkLog::Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void SdkLog::WriteV(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return;
  std::string line(static_cast<size_t>(length), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);

  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  std::fprintf(file_, "%s.%03d [Zelt] %s\n", stamp, static_cast<int>(millis), line.c_str());
  std::fflush(file_);
}

}  // namespace zelt

void ZeltLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  zelt::SdkLog::Shared().WriteV(format, args);
  va_end(args);
}
