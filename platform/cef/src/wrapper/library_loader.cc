/*
 * Finds the framework relative to the running helper executable and loads it through
 * FrameworkLibrary. The scoped loader unloads it on destruction only if this object did the
 * loading.
 */
#include "include/wrapper/cef_library_loader.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "src/wrapper/framework_library.h"

namespace {

constexpr char kFrameworkPath[] =
    "Chromium Embedded Framework.framework/Chromium Embedded Framework";
constexpr char kFrameworksFromExecutableFolder[] = "../../..";

// The running executable's path: the link is read into ever larger buffers
// until it fits, so no path is ever cut short.
std::optional<std::string> ExecutablePath() {
  for (size_t size = 256; size <= 65536; size *= 2) {
    std::vector<char> buffer(size);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), size);
    if (length < 0)
      return std::nullopt;
    // readlink writes no terminator and fills the whole buffer when the path is too long, so only
    // a length below size proves the path fit. Past 65536 the search gives up.
    if (static_cast<size_t>(length) < size)
      return std::string(buffer.data(), static_cast<size_t>(length));
  }
  return std::nullopt;
}

// As dirname gives it: an executable directly in "/" has "/" for its
// folder, like any other.
std::optional<std::string> FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash has no folder and gives no result.
  if (slash == std::string::npos)
    return std::nullopt;
  if (slash == 0)
    return std::string("/");
  return path.substr(0, slash);
}

std::optional<std::string> FrameworkPathForHelper() {
  const std::optional<std::string> executable = ExecutablePath();
  if (!executable)
    return std::nullopt;
  const std::optional<std::string> folder = FolderOf(*executable);
  if (!folder)
    return std::nullopt;
  // For an executable at /opt/app/bin/helper this gives /opt/app/bin/../../../ followed by
  // kFrameworkPath.
  return *folder + "/" + kFrameworksFromExecutableFolder + "/" + kFrameworkPath;
}

}  // namespace

CefScopedLibraryLoader::~CefScopedLibraryLoader() {
  if (loaded_)
    cef_wrapper::FrameworkLibrary::Unload();
}

bool CefScopedLibraryLoader::LoadInHelper() {
  if (loaded_)
    return true;
  const std::optional<std::string> path = FrameworkPathForHelper();
  if (!path) {
    std::fputs("App does not have the expected bundle structure.\n", stderr);
    return false;
  }
  // Also fails when a library is already loaded by other means, because FrameworkLibrary::Load
  // refuses a second load.
  if (!cef_wrapper::FrameworkLibrary::Load(*path)) {
    std::fputs("Failed to load the CEF framework.\n", stderr);
    return false;
  }
  loaded_ = true;
  return true;
}
