#ifndef FOUNDATION_USER_DEFAULTS_FILE_H_
#define FOUNDATION_USER_DEFAULTS_FILE_H_

#include <optional>
#include <string>

#include "FolderLock.h"
#include "Foundation/Value.h"

namespace ns {

// What the file held when it was read.
struct UserDefaultsFileContents {
  enum class Status {
    kMissing,     // nothing saved yet
    kRead,        // a dictionary, in values
    kInvalid,     // not a JSON dictionary, or too large to read
    kUnreadable,  // there, but not a regular file or not readable
  };
  Status status = Status::kMissing;
  Value values = Value::Dictionary();
  // What is wrong, when invalid ("is not a JSON dictionary (the parser's
  // message)", "is larger than 1048576 bytes") or unreadable ("is not a
  // regular file", "cannot be read (Permission denied)").
  std::string problem;
};

// The file that keeps user defaults, as it is on disk at the moment of
// asking. Reading never blocks (only a regular file is opened) and never
// changes anything; changing it (setting it aside, replacing it) is for a
// holder of its folder's lock. A plain value; any thread.
class UserDefaultsFile {
 public:
  using Contents = UserDefaultsFileContents;
  using Status = Contents::Status;

  explicit UserDefaultsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  Contents Read() const;

  // Makes the folder if need be and takes its lock (see FolderLock::Acquire).
  std::optional<FolderLock> Lock(std::chrono::milliseconds longestWait, std::string* error,
                                 bool* heldElsewhere) const;
  // With the lock: moves the file to a name beside it that no earlier copy
  // holds, and answers that name; nullopt with the reason when it stays.
  std::optional<std::string> SetAside(const FolderLock& lock, std::string* error) const;
  // With the lock: replaces the file whole (written beside it, then
  // renamed), so a crash leaves the old file or the new, never half of one;
  // first removes the copies that saves killed half-way left beside it.
  // Values whose text would be larger than a read takes in are refused, and
  // the file stays as it is: a save never writes what Read sets aside.
  bool Replace(const FolderLock& lock, const Value& values, std::string* error) const;

 private:
  void RemoveCopiesOfDeadSaves(const FolderLock& lock) const;
  std::string folder() const;

  std::string path_;
};

}  // namespace ns

#endif
