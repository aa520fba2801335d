#ifndef FOUNDATION_USER_DEFAULTS_H_
#define FOUNDATION_USER_DEFAULTS_H_

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

namespace ns {

// The user's defaults: values by key, kept in a file that outlives the
// process. The standard one lives under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), or wherever BRINDLE_USER_DEFAULTS
// names. Changes reach the file at synchronize, which replaces it whole
// (written beside it, then renamed), so a crash leaves the old or the new
// file, never half of one. A file that cannot be read or parsed is set
// aside and the defaults start empty; the system log says so.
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
  // Writes unsaved changes to the file; false when it cannot be written
  // (the changes stay, and the next call tries again).
  bool synchronize();

  const std::string& path() const { return path_; }
  // Forgets unsaved changes and reads the file again, as a new process
  // would.
  void reload();

 private:
  void load();  // requires mutex_
  bool write(const Value& values) const;

  const std::string path_;
  mutable std::mutex mutex_;
  Value values_ = Value::Dictionary();  // guarded by mutex_
  bool dirty_ = false;                  // guarded by mutex_
};

}  // namespace ns

#endif
