/*
 * Builds a bundle tree in a new temporary folder: the constructor makes the root, the place
 * methods copy the helper into or beside the bundle and link a framework into it, and the
 * destructor deletes the whole tree. FrameworkPathFor gives the framework path relative to a
 * helper's place, and with PlaceHelper it names the file that PlaceFramework links.
 */
#include "bundle_layout.h"

#include <cstdlib>
#include <string>

namespace helper_test {
namespace {

const char kFrameworks[] = "Brindle.app/Contents/Frameworks";
const char kHelperInBundle[] = "Brindle Helper.app/Contents/MacOS/Brindle Helper";
const char kFrameworkInBundle[] =
    "Chromium Embedded Framework.framework/Chromium Embedded Framework";

std::filesystem::path CopyExecutable(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
  std::filesystem::create_directories(to.parent_path());
  // copy_file without options throws if the target exists, so each place can be filled once per
  // layout.
  std::filesystem::copy_file(from, to);
  return to;
}

}  // namespace

BundleLayout::BundleLayout() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "helper_bundle_XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the buffer in place, hence data(); canonical resolves any links
  // in the temporary folder's path.
  root_ = std::filesystem::canonical(mkdtemp(pattern.data()));
}

BundleLayout::~BundleLayout() { std::filesystem::remove_all(root_); }

std::filesystem::path BundleLayout::PlaceHelper(const std::filesystem::path& helper) {
  return CopyExecutable(helper, root_ / kFrameworks / kHelperInBundle);
}

std::filesystem::path BundleLayout::PlaceHelperOutside(
    const std::filesystem::path& helper) {
  return CopyExecutable(helper, root_ / "bin" / "Brindle Helper");
}

void BundleLayout::PlaceFramework(const std::filesystem::path& library) {
  const std::filesystem::path path = root_ / kFrameworks / kFrameworkInBundle;
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::create_symlink(library, path);
}

std::filesystem::path BundleLayout::FrameworkPathFor(
    const std::filesystem::path& helper_path) {
  // The path is joined as text, so ".." is kept: a helper at Frameworks/Brindle
  // Helper.app/Contents/MacOS climbs three levels back to Frameworks, where PlaceFramework put the
  // framework.
  return helper_path.parent_path().string() + "/../../../" + kFrameworkInBundle;
}

}  // namespace helper_test
