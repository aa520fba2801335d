// User defaults: a real file that outlives the process, replaced whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "Foundation/UserDefaults.h"
#include "foundation_control.h"

namespace {

namespace fs = std::filesystem;

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    folder_ = fs::path(home) / "user-defaults-test";
    fs::remove_all(folder_);
    path_ = (folder_ / "deep" / "UserDefaults.json").string();
  }
  void TearDown() override {
    ns::control::SetLogTap(nullptr);
    fs::remove_all(folder_);
  }
  void WriteFile(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_) << text;
  }

  fs::path folder_;
  std::string path_;
};

TEST_F(UserDefaultsTest, SynchronizedValuesOutliveTheObjectAndUnsavedOnesDoNot) {
  {
    ns::UserDefaults defaults(path_);
    EXPECT_EQ(defaults.stringForKey("currentSpeakerDeviceId"), std::nullopt);
    defaults.setString("57", "currentSpeakerDeviceId");
    defaults.setObject(ns::Value::Number(3), "count");
    EXPECT_TRUE(defaults.synchronize());
    defaults.setString("never saved", "currentMicrophoneDeviceId");
    EXPECT_EQ(defaults.stringForKey("currentMicrophoneDeviceId"), "never saved");
  }
  ns::UserDefaults again(path_);
  EXPECT_EQ(again.stringForKey("currentSpeakerDeviceId"), "57");
  EXPECT_EQ(again.stringForKey("count"), std::nullopt) << "not text";
  EXPECT_EQ(again.objectForKey("count"), ns::Value::Number(3));
  EXPECT_EQ(again.stringForKey("currentMicrophoneDeviceId"), std::nullopt);

  // Replaced whole: nothing is left beside the file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"UserDefaults.json"});
}

TEST_F(UserDefaultsTest, TheStandardFileIsUnderTheConfigurationFolderUnlessOverridden) {
  // Only the path is computed here; the environment is put back after.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "BRINDLE_USER_DEFAULTS"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  unsetenv("BRINDLE_USER_DEFAULTS");
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  EXPECT_EQ(ns::UserDefaults::standardPath(), "/xdg/config/Brindle/UserDefaults.json");
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(ns::UserDefaults::standardPath(), "/home/someone/.config/Brindle/UserDefaults.json");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ns::UserDefaults::standardPath(), "/home/someone/.config/Brindle/UserDefaults.json");
  setenv("BRINDLE_USER_DEFAULTS", path_.c_str(), 1);
  EXPECT_EQ(ns::UserDefaults::standardPath(), path_);
  for (const Saved& s : saved) {
    if (s.value) {
      setenv(s.name, s.value->c_str(), 1);
    } else {
      unsetenv(s.name);
    }
  }
}

TEST_F(UserDefaultsTest, AnUnreadableFileStartsEmptyIsKeptAsideAndSaysSo) {
  for (const char* text : {"{\"currentSpeakerDeviceId\": \"57\"", "[1, 2]", "", "\xff\xfe"}) {
    SCOPED_TRACE(text);
    WriteFile(text);
    std::mutex mutex;
    std::vector<std::string> lines;
    ns::control::SetLogTap([&](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    });
    ns::UserDefaults defaults(path_);
    ns::control::SetLogTap(nullptr);
    EXPECT_EQ(defaults.stringForKey("currentSpeakerDeviceId"), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("unreadable"), std::string::npos) << lines[0];
    std::ifstream aside(path_ + ".unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);

    defaults.setString("41", "currentSpeakerDeviceId");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(ns::UserDefaults(path_).stringForKey("currentSpeakerDeviceId"), "41");
    fs::remove(path_);
  }
}

TEST_F(UserDefaultsTest, AFileThatCannotBeWrittenFailsAndKeepsTheChange) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "deep") << "a file where the folder should be";
  ns::control::SetLogTap([](const std::string&) {});
  ns::UserDefaults defaults(path_);
  defaults.setString("57", "currentSpeakerDeviceId");
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_EQ(defaults.stringForKey("currentSpeakerDeviceId"), "57");

  fs::remove(folder_ / "deep");
  EXPECT_TRUE(defaults.synchronize()) << "the change is written once it can be";
  EXPECT_EQ(ns::UserDefaults(path_).stringForKey("currentSpeakerDeviceId"), "57");
}

}  // namespace
