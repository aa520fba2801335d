/*
 * Finds the user's home folder from HOME, then from the password database, and falls back to "/".
 * It builds library search paths from that folder.
 */
#include "Foundation/PathUtilities.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace ns {

namespace {

constexpr size_t kFirstEntryBuffer = 1024;
// Far beyond any entry's; a database that wants more has no usable one.
constexpr size_t kLargestEntryBuffer = 1 << 20;

// The calling user's home in the password database; thread-safe.
std::optional<std::string> PasswordDatabaseHome() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it gives no size, and 1024 is used instead.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : kFirstEntryBuffer);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == EINTR) continue;
    // Each ERANGE doubles the buffer. From 1024, ten doublings reach 1 MiB, and an ERANGE after
    // that yields nullopt.
    if (error == ERANGE && buffer.size() < kLargestEntryBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A user with no entry, or with an empty home directory, also gives nullopt.
    if (error != 0 || !found || !found->pw_dir || !found->pw_dir[0]) return std::nullopt;
    return std::string(found->pw_dir);
  }
}

}  // namespace

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return PasswordDatabaseHome().value_or("/");
}

std::vector<std::string> SearchPathForDirectoriesInDomains(SearchPathDirectory directory,
                                                           SearchPathDomainMask domainMask, bool expandTilde) {
  // Without expandTilde the result is "~/Library". domainMask is never read, and any directory
  // other than LibraryDirectory gives an empty list.
  const std::string home = expandTilde ? HomeDirectory() : "~";
  switch (directory) {
    case LibraryDirectory:
      return {home + "/Library"};
  }
  return {};
}

}  // namespace ns
