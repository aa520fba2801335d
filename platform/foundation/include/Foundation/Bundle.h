#ifndef FOUNDATION_BUNDLE_H_
#define FOUNDATION_BUNDLE_H_

#include <optional>
#include <string>

namespace ns {

// A folder of code and resources: resources live in Contents/Resources.
class Bundle {
 public:
  // The running program's bundle: the ".app" folder that holds the
  // executable, or else the executable's own folder.
  static Bundle mainBundle();
  // A bundle the process knows by its identifier (a reverse-domain text):
  // one registered through the control surface, or else the bundle of a
  // loaded library. A library "Name.so" has its bundle beside it, in the
  // folder "Name.plugin", whose Contents/Info.json holds the identifier
  // under "CFBundleIdentifier"; a library loaded through a link has it
  // beside the file the link leads to.
  static std::optional<Bundle> bundleWithIdentifier(const std::string& identifier);
  static Bundle bundleWithPath(std::string path) { return Bundle(std::move(path)); }

  const std::string& bundlePath() const { return path_; }
  // The resource's path, or nullopt when there is no such file.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

 private:
  explicit Bundle(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Removes the last component of a path ("/a/b/c" -> "/a/b", "/a" -> "/").
std::string StringByDeletingLastPathComponent(const std::string& path);

}  // namespace ns

#endif
