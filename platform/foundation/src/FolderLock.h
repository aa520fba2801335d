#ifndef FOUNDATION_FOLDER_LOCK_H_
#define FOUNDATION_FOLDER_LOCK_H_

#include <chrono>
#include <optional>
#include <string>

namespace ns {

// An exclusive advisory lock on a folder, held for the object's life, so
// that the processes (and objects) that read, change and replace a file in
// it take turns. Moves, never copies.
class FolderLock {
 public:
  // The longest wait for another holder to let go: far longer than any
  // save takes, short enough that a stuck holder never holds up the caller
  // for long.
  static constexpr std::chrono::milliseconds kLongestWait{2000};

  // Waits until the lock is free, at most longestWait (zero: only tries);
  // nullopt with the reason when the folder cannot be opened or locked in
  // that time, *heldElsewhere (when given) true for the latter.
  static std::optional<FolderLock> Acquire(const std::string& folder, std::chrono::milliseconds longestWait,
                                           std::string* error, bool* heldElsewhere = nullptr);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace ns

#endif
