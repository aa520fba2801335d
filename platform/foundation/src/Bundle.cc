/*
 * Locates bundles on disk. The main bundle is a path set through the control hook, or else one
 * derived from the executable's location. A bundle is looked up by identifier first among
 * registered paths. It is then sought beside each loaded shared library: a sibling ".plugin"
 * folder whose Contents/Info.json holds that CFBundleIdentifier. Resources are plain files under
 * Contents/Resources of the bundle's path.
 */
#include "Foundation/Bundle.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/RegularFile.h"
#include "Foundation/Value.h"
#include "foundation_control.h"

namespace ns {

namespace {

std::mutex g_bundle_mutex;
std::optional<std::string> g_main_bundle_path;          // guarded by g_bundle_mutex
std::map<std::string, std::string> g_bundles;           // guarded by g_bundle_mutex

// Reads the /proc/self/exe link, doubling the buffer while readlink fills it, since a full buffer
// may mean a cut-off path (4096, then 8192, and so on); empty when the link cannot be read.
std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

std::string DefaultMainBundlePath() {
  const std::string executable = ExecutablePath();
  // "/opt/X.app/Contents/MacOS/x" keeps up to ".app", giving "/opt/X.app"; "/opt/bin/x" gives its
  // folder "/opt/bin".
  const size_t app = executable.rfind(".app/Contents/MacOS/");
  if (app != std::string::npos) return executable.substr(0, app + 4);
  return StringByDeletingLastPathComponent(executable);
}

bool IsFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link to a regular file counts as a file.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

constexpr std::string_view kLibrarySuffix = ".so";
constexpr std::string_view kBundleSuffix = ".plugin";
constexpr char kInfoFile[] = "/Contents/Info.json";
constexpr char kIdentifierKey[] = "CFBundleIdentifier";

// The paths of the shared libraries loaded in the process, the program
// itself left out.
std::vector<std::string> LoadedLibraryPaths() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // The program itself shows with an empty name; returning 0 lets dl_iterate_phdr go on to
        // the next object.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        }
        return 0;
      },
      &paths);
  return paths;
}

// "dir/Name.so" -> "dir/Name.plugin"; nullopt for a library of another name.
std::optional<std::string> BundleBesideLibrary(const std::string& library) {
  // "lib/Foo.so" gives "lib/Foo.plugin"; a bare ".so" or "libfoo.so.1" gives nullopt.
  if (library.size() <= kLibrarySuffix.size() || !library.ends_with(kLibrarySuffix)) return std::nullopt;
  return library.substr(0, library.size() - kLibrarySuffix.size()) + std::string(kBundleSuffix);
}

// The path with every link resolved, or the path itself when it cannot be
// resolved.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Logs, once for each file, an Info.json too large to read.
void ReportTooLarge(const std::string& path, const std::string& problem) {
  static std::mutex* mutex = new std::mutex();            // lives as long as the process
  static std::set<std::string>* reported = new std::set<std::string>();  // guarded by *mutex
  std::lock_guard<std::mutex> lock(*mutex);
  // A path already in the set was logged before, so later calls stay silent.
  if (!reported->insert(path).second) return;
  Log("Bundle: %s %s; the bundle is not read", path.c_str(), problem.c_str());
}

std::optional<std::string> IdentifierOfBundle(const std::string& bundle) {
  const std::string path = bundle + kInfoFile;
  const RegularFileContents file = ReadRegularFile(path, kLargestSettingsFile);
  // Only a file too large is logged; a missing or unreadable file, or text that is not JSON, just
  // answers nullopt.
  if (file.status == RegularFileContents::Status::kTooLarge) ReportTooLarge(path, file.problem);
  if (file.status != RegularFileContents::Status::kRead) return std::nullopt;
  const std::optional<Value> info = Value::FromJSON(file.bytes);
  // A non-dictionary or a non-text identifier gives nullopt.
  return info ? info->stringForKey(kIdentifierKey) : std::nullopt;
}

std::optional<std::string> FindLoadedBundle(const std::string& identifier) {
  // Libraries are tried in dl_iterate_phdr's order, and the first whose bundle matches wins.
  for (const std::string& library : LoadedLibraryPaths()) {
    // A library loaded through a link has its bundle beside the file the
    // link leads to, not beside the link.
    const std::optional<std::string> bundle = BundleBesideLibrary(RealPath(library));
    // A nullopt identifier never equals the one sought.
    if (bundle && IdentifierOfBundle(*bundle) == identifier) {
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(*bundle, error);
      // The path is made absolute against the working folder and normalized, so "./p/../P.plugin"
      // in "/home" becomes "/home/P.plugin"; on error the path stands as found.
      return error ? *bundle : absolute.lexically_normal().string();
    }
  }
  return std::nullopt;
}

}  // namespace

namespace control {

void SetMainBundlePath(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(g_bundle_mutex);
  // Nullopt returns mainBundle to the path derived from the executable.
  g_main_bundle_path = std::move(path);
}

void RegisterBundle(const std::string& identifier, const std::string& path) {
  std::lock_guard<std::mutex> lock(g_bundle_mutex);
  // A later registration for the same identifier replaces the earlier path.
  g_bundles[identifier] = path;
}

}  // namespace control

std::string StringByDeletingLastPathComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

Bundle Bundle::mainBundle() {
  std::lock_guard<std::mutex> lock(g_bundle_mutex);
  // The default is derived again on each call, never cached.
  return Bundle(g_main_bundle_path ? *g_main_bundle_path : DefaultMainBundlePath());
}

std::optional<Bundle> Bundle::bundleWithIdentifier(const std::string& identifier) {
  {
    // Registered bundles win over loaded ones; the lock ends with this block, so the library
    // search and its file reads run without it.
    std::lock_guard<std::mutex> lock(g_bundle_mutex);
    auto found = g_bundles.find(identifier);
    if (found != g_bundles.end()) return Bundle(found->second);
  }
  const std::optional<std::string> loaded = FindLoadedBundle(identifier);
  if (!loaded) return std::nullopt;
  return Bundle(*loaded);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
  // Names come from code, never from outside; still, a resource is a plain
  // file inside the bundle.
  if (name.empty() || name.find('/') != std::string::npos || type.find('/') != std::string::npos) return std::nullopt;
  // An empty type adds no dot: ("icon", "") names "Resources/icon", ("icon", "png") names
  // "Resources/icon.png".
  const std::string path = path_ + "/Contents/Resources/" + name + (type.empty() ? "" : "." + type);
  if (!IsFile(path)) return std::nullopt;
  return path;
}

}  // namespace ns
