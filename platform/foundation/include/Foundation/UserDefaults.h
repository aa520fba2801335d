#ifndef FOUNDATION_USER_DEFAULTS_H_
#define FOUNDATION_USER_DEFAULTS_H_

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

namespace ns {

class FolderLock;
class UserDefaultsFile;
struct UserDefaultsFileContents;

// The user's defaults: values by key, kept in a file that outlives the
// process and that other processes share. The standard one lives under the
// user's configuration folder ($XDG_CONFIG_HOME, else .config in the home
// folder, see HomeDirectory), or wherever BRINDLE_USER_DEFAULTS names.
//
// Every read answers what the file holds at that moment, with this
// object's unsaved changes over it. Setting a key to the value that its
// latest read found in the file, before this object has written the key
// since, is putting it back: it changes nothing and undoes any unsaved
// change of the key (another process may have saved a newer value since).
// Any other set is a change. synchronize compares each change with the file
// as it is then, under the folder's advisory lock, and writes it whenever
// the file holds anything else, merged into the file and replacing it whole
// (written beside it, then renamed), so a crash leaves the old or the new
// file, never half of one. A save waits for another holder of the lock a
// bounded time; past it the save fails and the changes wait for a later
// one. A change that a save could not write is written later only while
// the file still holds under its key what it held when the change was
// made: once another process has changed the key, its value stands, and
// reads answer it.
//
// After a wait for the lock gave up, the lock counts as stuck for as long
// as one wait lasts: meanwhile it is only tried, never waited for. The
// calls that one command makes come back to back, so together they wait
// once at most.
//
// A file that is there but cannot be read (not a regular file, no
// permission, an I/O error) is left as it is and never written over:
// changes then last only in memory. A file that is read but is not a JSON
// dictionary is set aside under a name no earlier copy holds, and the
// defaults start empty. The system log says so, once for each.
//
// Callable from any thread.
class UserDefaults {
 public:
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
  // Writes the changes to the file; false when it cannot be written (the
  // changes stay, and the next call tries again).
  bool synchronize();

  const std::string& path() const { return path_; }
  // Forgets unsaved changes and reads the file again, as a new process
  // would.
  void reload();

 private:
  struct Change {
    Value value;
    std::optional<Value> base;  // what the file held under the key when the change was made
    bool unwritten = false;     // a save could not write it
  };

  // The folder's lock, waited for unless a wait gave up just before.
  // Requires mutex_.
  std::optional<FolderLock> lockFolder(const UserDefaultsFile& file, std::string* error) const;
  // Reads the file as it is now.  Requires mutex_.
  void refresh() const;
  // The file with its folder's lock held, an invalid one set aside.
  UserDefaultsFileContents readSettingAside(const FolderLock& lock) const;
  // Takes in what was read, and drops the unwritten changes whose key
  // another process has changed since; false when the file is there but
  // unreadable. Requires mutex_.
  bool take(const UserDefaultsFileContents& contents) const;
  // A save failed: its changes are unwritten.  Requires mutex_.
  bool failed();
  // Logs a problem unless it is the one logged last.  Requires mutex_.
  void report(const std::string& problem) const;
  std::optional<Value> current(std::string_view key) const;  // requires mutex_

  const std::string path_;
  mutable std::mutex mutex_;
  mutable Value stored_ = Value::Dictionary();  // the file as last read or written; guarded by mutex_
  mutable Value readBack_ = Value::Dictionary();  // by key, what its latest read found; guarded by mutex_
  // The changes not yet written, by key; guarded by mutex_.
  mutable std::map<std::string, Change, std::less<>> changes_;
  mutable std::string reported_;  // the problem logged last; guarded by mutex_
  // When a wait for the lock last gave up, and why; guarded by mutex_.
  mutable std::optional<std::chrono::steady_clock::time_point> gaveUpAt_;
  mutable std::string gaveUpError_;
};

}  // namespace ns

#endif
