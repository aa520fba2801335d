#include "Foundation/PathUtilities.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace ns {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::vector<std::string> SearchPathForDirectoriesInDomains(SearchPathDirectory directory,
                                                           SearchPathDomainMask domainMask, bool expandTilde) {
  const std::string home = expandTilde ? HomeDirectory() : "~";
  switch (directory) {
    case LibraryDirectory:
      return {home + "/Library"};
  }
  return {};
}

}  // namespace ns
