#include "Foundation/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

#include "Foundation/Log.h"
#include "Foundation/PathUtilities.h"
#include "UserDefaultsFile.h"
#include "foundation_control.h"

namespace ns {

namespace {

constexpr const char* kPathVariable = "BRINDLE_USER_DEFAULTS";
constexpr const char* kFolderName = "Brindle";
constexpr const char* kFileName = "UserDefaults.json";
// Beside the values in the file: each key's pick time, in microseconds
// since the Unix epoch.
constexpr const char* kPickTimesKey = "UserDefaults.pickTimes";

using Status = UserDefaultsFileContents::Status;

std::string ConfigurationFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  return HomeDirectory() + "/.config";
}

int64_t WallClockMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::atomic<int64_t> g_last_pick_time{0};

// A pick's time: later than every pick made in this process before, by any
// object, even within one microsecond or when the wall clock steps back.
int64_t NextPickTime() {
  int64_t previous = g_last_pick_time.load(std::memory_order_relaxed);
  int64_t next = 0;
  do {
    next = std::max(WallClockMicroseconds(), previous + 1);
  } while (!g_last_pick_time.compare_exchange_weak(previous, next, std::memory_order_relaxed));
  return next;
}

// The latest time a pick can have been made at: now, or this process's
// last pick when the wall clock has stepped back since.
int64_t LatestPickTime() {
  return std::max(WallClockMicroseconds(), g_last_pick_time.load(std::memory_order_relaxed));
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
  picks_.clear();
  reported_.clear();
  unwritten_.clear();
  refresh();
}

void UserDefaults::refresh() const {
  const UserDefaultsFile file(path_);
  UserDefaultsFileContents contents = file.Read();
  if (contents.status == Status::kInvalid) {
    // Set aside under the lock, so a file that another process has just
    // replaced with a sound one is never taken for the broken one. A read
    // never waits for it: while another process holds it, what was read
    // before stands, and the next read or save sets the file aside.
    std::string error;
    bool held = false;
    const std::optional<FolderLock> lock = file.Lock(std::chrono::milliseconds::zero(), &error, &held);
    if (!lock && held) return;
    contents = lock ? readSettingAside(*lock)
                    : UserDefaultsFileContents{Status::kUnreadable, Value::Dictionary(),
                                               contents.problem + " and its folder cannot be locked (" + error + ")"};
  }
  take(std::move(contents));
}

UserDefaultsFileContents UserDefaults::readSettingAside(const FolderLock& lock) const {
  const UserDefaultsFile file(path_);
  UserDefaultsFileContents contents = file.Read();
  if (contents.status != Status::kInvalid) return contents;
  std::string error;
  if (const std::optional<std::string> aside = file.SetAside(lock, &error)) {
    Log("UserDefaults: %s %s; starting empty, the file is kept as %s", path_.c_str(), contents.problem.c_str(),
        aside->c_str());
    return {};
  }
  return {Status::kUnreadable, Value::Dictionary(), contents.problem + " and cannot be set aside (" + error + ")"};
}

bool UserDefaults::take(UserDefaultsFileContents contents) const {
  if (contents.status == Status::kUnreadable) {
    // What was read before still stands.
    report(contents.problem);
    return false;
  }
  reported_.clear();
  stored_ = std::move(contents.values);
  storedTimes_.clear();
  // A time later than any pick can have been made at comes from a clock
  // that was set back since, or from damage: it counts as none, so that it
  // never holds back a pick made now.
  const int64_t latest = LatestPickTime();
  if (const std::optional<Value> times = stored_.get(kPickTimesKey)) {
    if (times->isDictionary()) {
      for (const auto& [key, time] : times->json().items()) {
        if (!time.is_number()) continue;
        const int64_t at = Value(time).integerValue();
        if (at <= latest) storedTimes_.emplace(key, at);
      }
    }
    stored_.remove(kPickTimesKey);
  }
  for (auto pick = picks_.begin(); pick != picks_.end();) {
    const int64_t found = fileTime(pick->first);
    if (found < pick->second.time) {
      ++pick;
      continue;
    }
    // As new as this pick: this pick itself, written, or a newer one from
    // another process, which wins.
    if (found > pick->second.time || stored_.get(pick->first) != pick->second.value) {
      Log("UserDefaults: the pick of %s made here gives way to a newer one from another process", pick->first.c_str());
    }
    pick = picks_.erase(pick);
  }
  return true;
}

int64_t UserDefaults::fileTime(std::string_view key) const {
  const auto found = storedTimes_.find(key);
  return found == storedTimes_.end() ? 0 : found->second;
}

void UserDefaults::report(const std::string& problem) const {
  if (problem == reported_) return;
  reported_ = problem;
  Log("UserDefaults: %s is left as it is and never written over, as it %s; choices made now last only while the "
      "process runs",
      path_.c_str(), problem.c_str());
}

bool UserDefaults::unwritten(const std::string& problem) {
  if (problem == unwritten_) return false;
  unwritten_ = problem;
  Log("UserDefaults: cannot write %s for now: %s; the picks made here are kept and written once it can be",
      path_.c_str(), problem.c_str());
  return false;
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  if (key == kPickTimesKey) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  refresh();
  if (const auto pick = picks_.find(key); pick != picks_.end()) return pick->second.value;
  return stored_.get(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}

void UserDefaults::setObject(Value value, const std::string& key) {
  if (key == kPickTimesKey) return;
  std::lock_guard<std::mutex> lock(mutex_);
  picks_.insert_or_assign(key, Pick{std::move(value), NextPickTime()});
}

void UserDefaults::setString(std::string value, const std::string& key) {
  setObject(Value::String(std::move(value)), key);
}

std::vector<std::string> UserDefaults::unsynchronizedKeys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, pick] : picks_) keys.push_back(key);
  return keys;
}

bool UserDefaults::synchronize(std::chrono::milliseconds longestWait) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (picks_.empty()) return true;
  }
  // The lock is waited for, and the file read and written, without mutex_:
  // reads and picks in this process go on meanwhile.
  const UserDefaultsFile file(path_);
  std::string error;
  bool held = false;
  std::optional<FolderLock> folder = file.Lock(longestWait, &error, &held);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!folder) return unwritten(held ? "another process holds its lock" : error);
  lock.unlock();
  UserDefaultsFileContents contents = readSettingAside(*folder);
  Value merged = contents.values;
  lock.lock();
  // Another process's newer picks win here before anything is written.
  if (!take(std::move(contents))) return false;
  if (picks_.empty()) {
    unwritten_.clear();
    return true;
  }
  Value times = merged.get(kPickTimesKey).value_or(Value::Dictionary());
  if (!times.isDictionary()) times = Value::Dictionary();
  for (const auto& [key, pick] : picks_) {
    merged.set(key, pick.value);
    times.set(key, Value::Number(pick.time));
  }
  merged.set(kPickTimesKey, std::move(times));
  lock.unlock();
  const bool replaced = file.Replace(*folder, merged, &error);
  folder.reset();  // other processes' saves need not wait for what follows
  lock.lock();
  if (!replaced) return unwritten(error);
  unwritten_.clear();
  // The picks written go; one made meanwhile is newer and stays.
  take({Status::kRead, std::move(merged), std::string()});
  return picks_.empty();
}

}  // namespace ns
