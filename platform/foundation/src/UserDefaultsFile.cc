/*
 * Reads the settings file without changing it, and, for a holder of its folder's lock, sets a
 * broken file aside or replaces it whole. Read maps each outcome of ReadRegularFile to missing,
 * read, invalid or unreadable, and accepts only a JSON dictionary. Replace makes text that fits
 * the read limit, removes copies left by dead saves, writes and syncs a fresh mkstemp copy, then
 * renames it over the file. SetAside and Replace use the FolderLock only as proof that the caller
 * holds it.
 */
#include "UserDefaultsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Foundation/RegularFile.h"
#include "foundation_control.h"

namespace ns {

namespace {

constexpr const char* kSetAsideSuffix = ".unreadable";
// A save writes its copy beside the file under this suffix and mkstemp's
// six letters and digits, then renames it into place.
constexpr const char* kSavingSuffix = ".saving-";
// mkstemp replaces these six letters in place, and IsSavingCopy counts them to know how long a
// saving copy's name is.
constexpr const char* kUniqueLetters = "XXXXXX";
// Copies set aside beside one file before giving up: far more than a user
// keeps by hand.
constexpr int kMostSetAsideCopies = 1000;

// Owns one descriptor and closes it once, on destruction. Copying is deleted so that it is never
// closed twice. A negative value, as from a failed mkstemp, is never closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

UserDefaultsFile::Contents Unreadable(std::string problem) {
  return {UserDefaultsFile::Status::kUnreadable, Value::Dictionary(), std::move(problem)};
}

// write may take fewer bytes than asked, so this loops. An interrupted write is retried, and a
// write of zero bytes counts as failure so the loop cannot spin.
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

// A copy that a save wrote beside the file under that name.
bool IsSavingCopy(const std::string& name, const std::string& fileName) {
  const std::string prefix = fileName + kSavingSuffix;
  const size_t unique = std::strlen(kUniqueLetters);
  // For "UserDefaults.json", the name "UserDefaults.json.saving-a1B2c3" matches: the exact prefix,
  // then exactly six letters or digits.
  return name.size() == prefix.size() + unique && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c); });
}

// Copy 1 is "path.unreadable" with no number, and copy 3 is "path.unreadable.3".
std::string SetAsideName(const std::string& path, int copy) {
  return path + kSetAsideSuffix + (copy > 1 ? "." + std::to_string(copy) : std::string());
}

// When set, this runs after a copy is written and synced but before it is renamed into place.
std::atomic<void (*)()> g_copy_written_hook{nullptr};

std::string JsonText(const Value& values, int indent) {
  return values.json().dump(indent, ' ', false, Value::Json::error_handler_t::replace) + "\n";
}

// The file's text: indented for the person who opens it, compact where
// that alone stays within what a read takes in; nullopt where nothing does.
std::optional<std::string> FileText(const Value& values) {
  constexpr int kIndent = 2;
  constexpr int kCompact = -1;
  // For example, if the indented text is over kLargestSettingsFile but the compact text fits, the
  // compact text is what gets saved.
  for (const int indent : {kIndent, kCompact}) {
    std::string text = JsonText(values, indent);
    if (text.size() <= kLargestSettingsFile) return text;
  }
  return std::nullopt;
}

}  // namespace

namespace control {
void SetSaveCopyWrittenHook(void (*hook)()) { g_copy_written_hook.store(hook); }
}  // namespace control

UserDefaultsFile::Contents UserDefaultsFile::Read() const {
  RegularFileContents file = ReadRegularFile(path_, kLargestSettingsFile);
  switch (file.status) {
    case RegularFileContents::Status::kRead:
      break;
    case RegularFileContents::Status::kMissing:
      return Contents{};
    case RegularFileContents::Status::kUnreadable:
      return Unreadable(std::move(file.problem));
    case RegularFileContents::Status::kTooLarge:
      // A file that is too large counts as invalid, not unreadable, so the caller sets it aside
      // instead of leaving it untouched.
      return {Status::kInvalid, Value::Dictionary(), std::move(file.problem)};
  }
  // The reason is set beforehand because FromJSON writes it only on failure. Text that parses as
  // JSON but is not a dictionary keeps this reason.
  std::string problem = "not a dictionary";
  std::optional<Value> parsed = Value::FromJSON(file.bytes, &problem);
  if (!parsed || !parsed->isDictionary()) {
    return {Status::kInvalid, Value::Dictionary(), "is not a JSON dictionary (" + problem + ")"};
  }
  return {Status::kRead, std::move(*parsed), std::string()};
}

std::string UserDefaultsFile::folder() const {
  const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  // A bare file name has an empty parent, so "." stands for the current folder.
  return parent.empty() ? std::string(".") : parent.string();
}

std::optional<FolderLock> UserDefaultsFile::Lock(std::chrono::milliseconds longestWait, std::string* error,
                                                 bool* heldElsewhere) const {
  std::error_code made;
  // The error from making the folder is dropped, and only the lock's outcome is reported.
  std::filesystem::create_directories(folder(), made);
  return FolderLock::Acquire(folder(), longestWait, error, heldElsewhere);
}

std::optional<std::string> UserDefaultsFile::SetAside(const FolderLock&, std::string* error) const {
  for (int copy = 1; copy <= kMostSetAsideCopies; ++copy) {
    const std::string aside = SetAsideName(path_, copy);
    // With RENAME_NOREPLACE, a name that is already taken fails with EEXIST and the loop tries the
    // next number, so an earlier copy is never overwritten.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) {
      *error = std::strerror(errno);
      return std::nullopt;
    }
  }
  *error = "every name for a copy is taken";
  return std::nullopt;
}

void UserDefaultsFile::RemoveCopiesOfDeadSaves(const FolderLock&) const {
  // With the lock held no save is under way, so every copy is a dead one's.
  const std::string fileName = std::filesystem::path(path_).filename().string();
  std::error_code listed;
  for (std::filesystem::directory_iterator entry(folder(), listed), end; !listed && entry != end;
       entry.increment(listed)) {
    if (!IsSavingCopy(entry->path().filename().string(), fileName)) continue;
    std::error_code removed;
    std::filesystem::remove(entry->path(), removed);
  }
}

bool UserDefaultsFile::Replace(const FolderLock& lock, const Value& values, std::string* error) const {
  const std::optional<std::string> text = FileText(values);
  if (!text) {
    *error = "it would be larger than " + std::to_string(kLargestSettingsFile) + " bytes, more than it is read at";
    return false;
  }
  // This runs under the lock, before mkstemp, so the new copy is not among those removed.
  RemoveCopiesOfDeadSaves(lock);
  std::string temp = path_ + kSavingSuffix + kUniqueLetters;
  const Descriptor file(::mkstemp(temp.data()));
  if (file.get() < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // The fsync comes before the rename so that the renamed file already holds its data if the
  // system crashes.
  const bool written = WriteAll(file.get(), *text) && ::fsync(file.get()) == 0;
  if (written) {
    if (void (*hook)() = g_copy_written_hook.load()) hook();
  }
  if (!written || ::rename(temp.c_str(), path_.c_str()) != 0) {
    *error = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace ns
