#include "Foundation/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Foundation/Log.h"
#include "foundation_control.h"

namespace ns {

namespace {

constexpr const char* kPathVariable = "BRINDLE_USER_DEFAULTS";
constexpr const char* kFolderName = "Brindle";
constexpr const char* kFileName = "UserDefaults.json";
constexpr const char* kSetAsideSuffix = ".unreadable";

std::string ConfigurationFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : ".") + "/.config";
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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
  load();
}

void UserDefaults::reload() {
  std::lock_guard<std::mutex> lock(mutex_);
  load();
}

void UserDefaults::load() {
  values_ = Value::Dictionary();
  dirty_ = false;
  std::error_code error;
  if (!std::filesystem::exists(path_, error)) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string parse_error = "not a dictionary";
  std::optional<Value> parsed = in ? Value::FromJSON(text.str(), &parse_error) : std::nullopt;
  if (!in) parse_error = std::strerror(errno);
  if (parsed && parsed->isDictionary()) {
    values_ = std::move(*parsed);
    return;
  }
  // Kept aside, so the next write does not destroy what may still be
  // recovered by hand.
  const std::string aside = path_ + kSetAsideSuffix;
  std::filesystem::rename(path_, aside, error);
  Log("UserDefaults: %s is unreadable (%s); starting empty, the file is kept as %s", path_.c_str(),
      parse_error.c_str(), aside.c_str());
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.get(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.stringForKey(key);
}

void UserDefaults::setObject(Value value, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.set(key, std::move(value));
  dirty_ = true;
}

void UserDefaults::setString(std::string value, const std::string& key) {
  setObject(Value::String(std::move(value)), key);
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dirty_) return true;
  if (!write(values_)) return false;
  dirty_ = false;
  return true;
}

bool UserDefaults::write(const Value& values) const {
  const std::filesystem::path path(path_);
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  std::string temp = path_ + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    Log("UserDefaults: cannot write beside %s: %s", path_.c_str(), std::strerror(errno));
    return false;
  }
  const std::string text = values.json().dump(2, ' ', false, Value::Json::error_handler_t::replace) + "\n";
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int saved_errno = errno;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path_.c_str()) != 0) {
    Log("UserDefaults: cannot write %s: %s", path_.c_str(), std::strerror(written ? errno : saved_errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace ns
