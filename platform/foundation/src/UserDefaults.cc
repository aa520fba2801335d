#include "Foundation/UserDefaults.h"

#include <cstdlib>

#include "Foundation/Log.h"
#include "Foundation/PathUtilities.h"
#include "UserDefaultsFile.h"
#include "foundation_control.h"

namespace ns {

namespace {

constexpr const char* kPathVariable = "BRINDLE_USER_DEFAULTS";
constexpr const char* kFolderName = "Brindle";
constexpr const char* kFileName = "UserDefaults.json";

using Status = UserDefaultsFileContents::Status;

std::string ConfigurationFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  return HomeDirectory() + "/.config";
}

// The file's values with the changes over them.
Value Merged(Value stored, const Value& changes) {
  for (const std::string& key : changes.keys()) stored.set(key, *changes.get(key));
  return stored;
}

// The changes that the file does not hold yet.
Value Unsaved(const Value& stored, const Value& changes) {
  Value unsaved = Value::Dictionary();
  for (const std::string& key : changes.keys()) {
    const std::optional<Value> change = changes.get(key);
    if (stored.get(key) != change) unsaved.set(key, *change);
  }
  return unsaved;
}

}  // namespace

namespace control {
void ReloadStandardUserDefaults() { UserDefaults::standardUserDefaults().reload(); }
}  // namespace control

std::string UserDefaults::standardPath() {
  const char* path = std::getenv(kPathVariable);
  if (path && path[0]) return path;
  return ConfigurationFolder() + "/" + kFolderName + "/" + kFileName;
}

UserDefaults& UserDefaults::standardUserDefaults() {
  static UserDefaults* defaults = new UserDefaults(standardPath());  // lives as long as the process
  return *defaults;
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
  std::lock_guard<std::mutex> lock(mutex_);
  refresh();
}

void UserDefaults::reload() {
  std::lock_guard<std::mutex> lock(mutex_);
  changes_ = Value::Dictionary();
  readBack_ = Value::Dictionary();
  reported_.clear();
  refresh();
}

void UserDefaults::refresh() const {
  const UserDefaultsFile file(path_);
  UserDefaultsFileContents contents = file.Read();
  if (contents.status == Status::kInvalid) {
    // Set aside under the lock, so a file that another process has just
    // replaced with a sound one is never taken for the broken one.
    std::string error;
    const std::optional<FolderLock> lock = file.Lock(&error);
    contents = lock ? readSettingAside(*lock)
                    : UserDefaultsFileContents{Status::kUnreadable, Value::Dictionary(),
                                               "is not a JSON dictionary and its folder cannot be locked (" + error + ")"};
  }
  take(contents);
}

UserDefaultsFileContents UserDefaults::readSettingAside(const FolderLock& lock) const {
  const UserDefaultsFile file(path_);
  UserDefaultsFileContents contents = file.Read();
  if (contents.status != Status::kInvalid) return contents;
  std::string error;
  if (const std::optional<std::string> aside = file.SetAside(lock, &error)) {
    Log("UserDefaults: %s is not a JSON dictionary (%s); starting empty, the file is kept as %s", path_.c_str(),
        contents.problem.c_str(), aside->c_str());
    return {};
  }
  return {Status::kUnreadable, Value::Dictionary(),
          "is not a JSON dictionary (" + contents.problem + ") and cannot be set aside (" + error + ")"};
}

bool UserDefaults::take(const UserDefaultsFileContents& contents) const {
  if (contents.status == Status::kUnreadable) {
    // What was read before still stands.
    report(contents.problem);
    return false;
  }
  stored_ = contents.values;
  reported_.clear();
  return true;
}

void UserDefaults::report(const std::string& problem) const {
  if (problem == reported_) return;
  reported_ = problem;
  Log("UserDefaults: %s is left as it is and never written over, as it %s; choices made now last only while the "
      "process runs",
      path_.c_str(), problem.c_str());
}

std::optional<Value> UserDefaults::current(std::string_view key) const {
  if (std::optional<Value> changed = changes_.get(key)) return changed;
  return stored_.get(key);
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  refresh();
  if (std::optional<Value> found = stored_.get(key)) {
    readBack_.set(std::string(key), std::move(*found));
  } else {
    readBack_.remove(key);
  }
  return current(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}

void UserDefaults::setObject(Value value, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Putting back what was read is no change: the file may hold a newer
  // value from another process by now.
  if (readBack_.get(key) == value) {
    changes_.remove(key);
  } else {
    changes_.set(key, std::move(value));
  }
}

void UserDefaults::setString(std::string value, const std::string& key) {
  setObject(Value::String(std::move(value)), key);
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changes_.count() == 0) return true;
  const UserDefaultsFile file(path_);
  std::string error;
  const std::optional<FolderLock> folder = file.Lock(&error);
  if (!folder) {
    Log("UserDefaults: cannot write %s: %s", path_.c_str(), error.c_str());
    return false;
  }
  if (!take(readSettingAside(*folder))) return false;
  const Value unsaved = Unsaved(stored_, changes_);
  if (unsaved.count() > 0) {
    Value merged = Merged(stored_, unsaved);
    if (!file.Replace(*folder, merged, &error)) {
      Log("UserDefaults: cannot write %s: %s", path_.c_str(), error.c_str());
      return false;
    }
    stored_ = std::move(merged);
    // Written now: setting them again is a choice, not a putting back.
    for (const std::string& key : unsaved.keys()) readBack_.remove(key);
  }
  changes_ = Value::Dictionary();
  return true;
}

}  // namespace ns
