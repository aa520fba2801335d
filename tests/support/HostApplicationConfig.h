#ifndef TESTS_SUPPORT_HOST_APPLICATION_CONFIG_H_
#define TESTS_SUPPORT_HOST_APPLICATION_CONFIG_H_

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation_control.h"

// The host application's settings where the plug-in looks for them:
// "ConstConfig.json" among the resources of a Brindle.app in the folder,
// with this process's main bundle the helper three folders below that
// application, as on the target. The process has its own main bundle again
// once this goes.
class HostApplicationConfig {
 public:
  explicit HostApplicationConfig(const std::filesystem::path& folder)
      : path_(folder / "Brindle.app" / "Contents" / "Resources" / "ConstConfig.json") {
    const std::filesystem::path helper = folder / "Brindle.app" / "Contents" / "Frameworks" / "Brindle Helper.app";
    std::filesystem::create_directories(path_.parent_path());
    std::filesystem::create_directories(helper);
    ns::control::SetMainBundlePath(helper.string());
  }
  ~HostApplicationConfig() { ns::control::SetMainBundlePath(std::nullopt); }
  HostApplicationConfig(const HostApplicationConfig&) = delete;
  HostApplicationConfig& operator=(const HostApplicationConfig&) = delete;

  // The file holds this text from now on; none: there is no file.
  void Write(const std::optional<std::string>& text) const {
    std::filesystem::remove(path_);
    if (text) std::ofstream(path_) << *text;
  }
  // The file is a link to target from now on.
  void LinkTo(const std::filesystem::path& target) const {
    std::filesystem::remove(path_);
    std::filesystem::create_symlink(target, path_);
  }

 private:
  std::filesystem::path path_;
};

#endif
