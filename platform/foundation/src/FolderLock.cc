#include "FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "foundation_control.h"

namespace ns {

namespace {

// Short against a save, so a freed lock is taken soon after.
constexpr std::chrono::milliseconds kRetryInterval{2};

std::atomic<size_t> g_waits_given_up{0};
std::atomic<size_t> g_attempts{0};

}  // namespace

namespace control {
size_t FolderLockWaitsGivenUp() { return g_waits_given_up.load(); }
size_t FolderLockAttempts() { return g_attempts.load(); }
}  // namespace control

std::optional<FolderLock> FolderLock::Acquire(const std::string& folder, std::chrono::milliseconds longestWait,
                                              std::string* error, bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  ++g_attempts;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  FolderLock lock(fd);  // closes on every way out
  // flock has no time limit of its own: try, and look again shortly.
  const auto deadline = std::chrono::steady_clock::now() + longestWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      *error = std::strerror(errno);
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (heldElsewhere) *heldElsewhere = true;
      if (longestWait <= std::chrono::milliseconds::zero()) {
        *error = "another process holds its lock";
        return std::nullopt;
      }
      ++g_waits_given_up;
      *error = "another process has held its lock for over " + std::to_string(longestWait.count()) + " ms";
      return std::nullopt;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
  return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace ns
