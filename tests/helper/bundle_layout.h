// A throw-away application bundle in a temporary folder, for running the
// helper with a framework of the test's choosing, or from the wrong place.
#ifndef TESTS_HELPER_BUNDLE_LAYOUT_H_
#define TESTS_HELPER_BUNDLE_LAYOUT_H_

#include <filesystem>

namespace helper_test {

// Test thread only.
class BundleLayout {
 public:
  BundleLayout();
  BundleLayout(const BundleLayout&) = delete;
  BundleLayout& operator=(const BundleLayout&) = delete;
  ~BundleLayout();

  // A copy of the helper at its place in the bundle (a copy, not a link:
  // the helper finds the framework from its own resolved path).
  std::filesystem::path PlaceHelper(const std::filesystem::path& helper);
  // A copy of the helper in a folder of the temporary tree outside the
  // bundle.
  std::filesystem::path PlaceHelperOutside(const std::filesystem::path& helper);
  // |library| linked in as the bundle's framework.
  void PlaceFramework(const std::filesystem::path& library);

  // Where a helper placed at |helper_path| looks for the framework.
  static std::filesystem::path FrameworkPathFor(const std::filesystem::path& helper_path);

 private:
  std::filesystem::path root_;
};

}  // namespace helper_test

#endif  // TESTS_HELPER_BUNDLE_LAYOUT_H_
