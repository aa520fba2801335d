#include "Foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ns {

namespace {

constexpr size_t kReadChunk = 4096;
constexpr const char* kNotRegular = "is not a regular file";

using Status = RegularFileContents::Status;

RegularFileContents Unreadable(std::string problem) { return {Status::kUnreadable, std::string(), std::move(problem)}; }

RegularFileContents Failed(int error) {
  // A missing file, or one that cannot exist (a file where a folder on its
  // path should be), holds nothing yet.
  if (error == ENOENT || error == ENOTDIR) return {};
  return Unreadable(std::string("cannot be read (") + std::strerror(error) + ")");
}

bool IsRegular(const struct stat& info) { return S_ISREG(info.st_mode); }

RegularFileContents TooLarge(size_t largest) {
  return {Status::kTooLarge, std::string(), "is larger than " + std::to_string(largest) + " bytes"};
}

// The rest of the file, up to one byte past largest (so that a file grown
// past it shows); false with errno set on a read error.
bool ReadAll(int fd, size_t largest, std::string* bytes) {
  char chunk[kReadChunk];
  while (bytes->size() <= largest) {
    const size_t want = std::min(sizeof(chunk), largest + 1 - bytes->size());
    const ssize_t n = ::read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

RegularFileContents ReadRegularFile(const std::string& path, size_t largest) {
  // Looked at before opening, since opening a pipe for reading waits for a
  // writer; looked at again once open, since the name may have been
  // replaced in between (O_NONBLOCK keeps that open from waiting).
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Failed(errno);
  if (!IsRegular(info)) return Unreadable(kNotRegular);
  if (static_cast<size_t>(info.st_size) > largest) return TooLarge(largest);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed(errno);
  RegularFileContents contents{Status::kRead, std::string(), std::string()};
  if (::fstat(fd, &info) != 0 || !IsRegular(info)) {
    contents = Unreadable(kNotRegular);
  } else if (static_cast<size_t>(info.st_size) > largest) {
    contents = TooLarge(largest);
  } else if (!ReadAll(fd, largest, &contents.bytes)) {
    contents = Failed(errno);
  } else if (contents.bytes.size() > largest) {
    contents = TooLarge(largest);
  }
  ::close(fd);
  return contents;
}

}  // namespace ns
