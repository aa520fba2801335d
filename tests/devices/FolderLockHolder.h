#ifndef TESTS_DEVICES_FOLDER_LOCK_HOLDER_H_
#define TESTS_DEVICES_FOLDER_LOCK_HOLDER_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

// Another process that takes a folder's advisory lock, as a save in another
// plug-in process does, and holds it for `hold` (or until this object goes)
// as a stuck save would.
class FolderLockHolder {
 public:
  FolderLockHolder(const std::string& folder, std::chrono::seconds hold) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    const timespec sleep = {static_cast<time_t>(hold.count()), 0};
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exit. The descriptors
      // inherited go first: one may be this process's own lock on the
      // folder, taken by a save under way at the fork, which the flock
      // below would then wait for for ever.
      const unsigned keep = static_cast<unsigned>(ready[1]);
      if (keep > 3) close_range(3, keep - 1, 0);
      close_range(keep + 1, ~0U, 0);
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      const char taken = 1;
      if (write(ready[1], &taken, 1) != 1) _exit(1);
      timespec left = sleep;
      while (nanosleep(&left, &left) != 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    char taken = 0;
    holding_ = pid_ > 0 && read(ready[0], &taken, 1) == 1;
    close(ready[0]);
  }
  ~FolderLockHolder() { End(); }
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;

  // Whether it took the lock.
  bool holding() const { return holding_; }
  // Whether it still runs, and so still holds the lock it took.
  bool StillHolds() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  // Ends it; its lock goes with it.
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

#endif
