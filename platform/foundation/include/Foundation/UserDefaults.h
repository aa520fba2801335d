#ifndef FOUNDATION_USER_DEFAULTS_H_
#define FOUNDATION_USER_DEFAULTS_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Value.h"

namespace ns {

class FolderLock;
struct UserDefaultsFileContents;

// The user's defaults: values by key, kept in a file that outlives the
// process and that other processes share. The standard one lives under the
// user's configuration folder ($XDG_CONFIG_HOME, else .config in the home
// folder, see HomeDirectory), or wherever BRINDLE_USER_DEFAULTS names.
//
// Every set is a pick, stamped with the time it was made by the machine's
// wall clock, which all processes share. The file keeps each key's pick
// time beside the values, so the newest pick of a key wins in every
// process, whichever process writes last: a save writes a key only where
// its pick is newer than the file's, and a pick that meets a newer one in
// the file gives way to it (logged). Keys without a time (a file written
// before times were kept, or another program's keys) count as older than
// any pick, and so does a time later than now, which only a clock set back
// since or damage can have left.
//
// Reads never wait for another process: the file is always replaced whole
// by a rename, so it is read whole without the lock, and a read answers
// this object's unsaved picks over it. Saves take the folder's advisory
// lock; synchronize waits for another holder a bounded time, and a pick it
// could not write stays until a later save writes it or a newer pick
// replaces it. A save never writes a file larger than a read takes in (see
// kLargestSettingsFile): it writes compactly where it must, and where even
// that is too large it leaves the file as it is. A held lock, an
// unwritable folder or a file that would be too large is logged once until
// a save succeeds.
//
// A file that is there but cannot be read (not a regular file, no
// permission, an I/O error) is left as it is and never written over:
// picks then last only in memory. A file that is read but is not a JSON
// dictionary, or is larger than any settings file, is set aside under a
// name no earlier copy holds, and the defaults start empty. The system log
// says so, once for each.
//
// Callable from any thread.
class UserDefaults {
 public:
  // The longest a save waits for another holder of the folder's lock.
  static constexpr std::chrono::milliseconds kLongestLockWait{2000};

  static UserDefaults& standardUserDefaults();
  // Where the standard defaults are kept.
  static std::string standardPath();

  // Defaults kept in the file at path; reads it now.
  explicit UserDefaults(std::string path);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  std::optional<Value> objectForKey(std::string_view key) const;
  // The text under key; nullopt when absent or not text.
  std::optional<std::string> stringForKey(std::string_view key) const;
  void setObject(Value value, const std::string& key);
  void setString(std::string value, const std::string& key);
  // Writes the picks not written yet, waiting for another holder of the
  // folder's lock at most longestWait (zero: only tries). True when none is
  // left unwritten.
  bool synchronize(std::chrono::milliseconds longestWait = kLongestLockWait);
  // The keys whose picks are not written yet.
  std::vector<std::string> unsynchronizedKeys() const;

  const std::string& path() const { return path_; }
  // Forgets unsaved picks and reads the file again, as a new process
  // would.
  void reload();

 private:
  struct Pick {
    Value value;
    int64_t time = 0;  // microseconds since the Unix epoch
  };

  // Reads the file as it is now; an invalid one is set aside when its
  // folder's lock is free.  Requires mutex_.
  void refresh() const;
  // The file with its folder's lock held, an invalid one set aside.
  UserDefaultsFileContents readSettingAside(const FolderLock& lock) const;
  // Takes in what was read, and drops the picks that a pick in the file is
  // as new as; false when the file is there but unreadable. Requires mutex_.
  bool take(UserDefaultsFileContents contents) const;
  // Logs an unreadable file unless it is the problem logged last.
  // Requires mutex_.
  void report(const std::string& problem) const;
  // A save could not write: logged once until a save succeeds.  Requires
  // mutex_.
  bool unwritten(const std::string& problem);
  int64_t fileTime(std::string_view key) const;  // requires mutex_

  const std::string path_;
  mutable std::mutex mutex_;
  mutable Value stored_ = Value::Dictionary();  // the file as last read or written, times left out; guarded by mutex_
  mutable std::map<std::string, int64_t, std::less<>> storedTimes_;  // its pick times by key; guarded by mutex_
  // The picks not yet written, by key; guarded by mutex_.
  mutable std::map<std::string, Pick, std::less<>> picks_;
  mutable std::string reported_;      // the read problem logged last; guarded by mutex_
  std::string unwritten_;             // why saves fail now, logged; guarded by mutex_
};

}  // namespace ns

#endif
