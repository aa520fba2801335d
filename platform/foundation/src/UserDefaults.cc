#include "Foundation/UserDefaults.h"

#include <cstdlib>
#include <iterator>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/PathUtilities.h"
#include "UserDefaultsFile.h"
#include "foundation_control.h"
#include "simulated_clock.h"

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
  changes_.clear();
  readBack_ = Value::Dictionary();
  reported_.clear();
  gaveUpAt_.reset();
  refresh();
}

std::optional<FolderLock> UserDefaults::lockFolder(const UserDefaultsFile& file, std::string* error) const {
  const bool stuck = gaveUpAt_ && control::Now() < *gaveUpAt_ + FolderLock::kLongestWait;
  bool held = false;
  std::optional<FolderLock> lock =
      file.Lock(stuck ? std::chrono::milliseconds::zero() : FolderLock::kLongestWait, error, &held);
  if (lock || !held) return lock;
  if (stuck) {
    *error = gaveUpError_;  // the same stuck holder, said the same way
  } else {
    gaveUpAt_ = control::Now();
    gaveUpError_ = *error;
  }
  return lock;
}

void UserDefaults::refresh() const {
  const UserDefaultsFile file(path_);
  UserDefaultsFileContents contents = file.Read();
  if (contents.status == Status::kInvalid) {
    // Set aside under the lock, so a file that another process has just
    // replaced with a sound one is never taken for the broken one.
    std::string error;
    const std::optional<FolderLock> lock = lockFolder(file, &error);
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
  // An unwritten change whose key another process has changed since gives
  // way: that process's value is the newer choice.
  for (auto change = changes_.begin(); change != changes_.end();) {
    const bool superseded = change->second.unwritten && stored_.get(change->first) != change->second.base;
    change = superseded ? changes_.erase(change) : std::next(change);
  }
  return true;
}

bool UserDefaults::failed() {
  for (auto& [key, change] : changes_) change.unwritten = true;
  return false;
}

void UserDefaults::report(const std::string& problem) const {
  if (problem == reported_) return;
  reported_ = problem;
  Log("UserDefaults: %s is left as it is and never written over, as it %s; choices made now last only while the "
      "process runs",
      path_.c_str(), problem.c_str());
}

std::optional<Value> UserDefaults::current(std::string_view key) const {
  if (const auto changed = changes_.find(key); changed != changes_.end()) return changed->second.value;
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
    changes_.erase(key);
  } else {
    changes_.insert_or_assign(key, Change{std::move(value), stored_.get(key)});
  }
}

void UserDefaults::setString(std::string value, const std::string& key) {
  setObject(Value::String(std::move(value)), key);
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changes_.empty()) return true;
  const UserDefaultsFile file(path_);
  std::string error;
  const std::optional<FolderLock> folder = lockFolder(file, &error);
  if (!folder) {
    Log("UserDefaults: cannot write %s: %s", path_.c_str(), error.c_str());
    return failed();
  }
  if (!take(readSettingAside(*folder))) return failed();
  Value merged = stored_;
  std::vector<std::string> written;
  for (const auto& [key, change] : changes_) {
    if (stored_.get(key) == change.value) continue;
    merged.set(key, change.value);
    written.push_back(key);
  }
  if (!written.empty()) {
    if (!file.Replace(*folder, merged, &error)) {
      Log("UserDefaults: cannot write %s: %s", path_.c_str(), error.c_str());
      return failed();
    }
    stored_ = std::move(merged);
    // Written now: setting them again is a choice, not a putting back.
    for (const std::string& key : written) readBack_.remove(key);
  }
  changes_.clear();
  return true;
}

}  // namespace ns
