// The saved device choices shared by two plug-in processes: this one, the
// real QxRTCPlugin.so in the page host, and another qxrtc-page playing a
// page that chooses other devices meanwhile.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDefaultsVariable = "BRINDLE_USER_DEFAULTS";

json FileJson(const fs::path& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

class SavedChoicesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("saved-choices-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    defaults_ = folder_ / "UserDefaults.json";
    // Both processes keep their choices here.
    setenv(kDefaultsVariable, defaults_.c_str(), 1);
  }
  void TearDown() override {
    if (host_.module_loaded()) host_.ShutdownModule();
    unsetenv(kDefaultsVariable);
    fs::remove_all(folder_);
  }

  void Load() {
    std::string error;
    ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
    const std::optional<PP_Instance> engine = host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}});
    ASSERT_TRUE(engine);
    engine_ = *engine;
  }
  // Posts the command and answers the first page event with this "notify"
  // that follows it.
  json Command(const json& message, const std::string& notify) {
    const size_t before = host_.PageTexts(engine_).size();
    host_.PostJsonToPlugin(engine_, message);
    json found;
    host_.RunUntil([&] {
      const std::vector<std::string> texts = host_.PageTexts(engine_);
      for (size_t i = before; i < texts.size(); ++i) {
        json event = json::parse(texts[i], nullptr, false);
        if (event.is_object() && event.value("notify", "") == notify) {
          found = std::move(event);
          return true;
        }
      }
      return false;
    }, std::chrono::seconds(10));
    EXPECT_FALSE(found.is_null()) << "no \"" << notify << "\"";
    return found;
  }
  // Another plug-in process chooses devices and goes.
  void AnotherProcessChooses(const json& choice) {
    json change = choice;
    change["command"] = "deviceChanged";
    json steps = json::parse(R"([
      {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
      {"post": "engine", "message": null},
      {"remove": "engine"},
      {"shutdown": true}
    ])");
    steps[1]["message"] = change;
    const fs::path script = folder_ / "other.json";
    std::ofstream(script) << steps.dump();
    const helper_test::ChildResult run =
        helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--plugin", QXRTC_PLUGIN_PATH, script.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  host::Host host_;
  PP_Instance engine_ = 0;
  fs::path folder_;
  fs::path defaults_;
};

TEST_F(SavedChoicesPageTest, ADeviceListReadsTheChoicesAnotherProcessSavedAndKeepsThem) {
  std::ofstream(defaults_) << json{{"currentSpeakerDeviceId", "41"}}.dump();
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "41");

  ASSERT_NO_FATAL_FAILURE(AnotherProcessChooses({{"currentSpeakerDeviceId", "57"},
                                                 {"currentMicrophoneDeviceId", "microphone-1"}}));
  ASSERT_EQ(FileJson(defaults_),
            (json{{"currentSpeakerDeviceId", "57"}, {"currentMicrophoneDeviceId", "microphone-1"}}));

  // The next list re-applies what is saved now, and saves nothing older.
  const json list = Command({{"command", "getDeviceList"}}, "onDeviceList");
  EXPECT_EQ(list["systemDefaultSpeakerDeviceId"], "57");
  EXPECT_EQ(list["systemDefaultMicrophoneDeviceId"], "microphone-1");
  EXPECT_EQ(FileJson(defaults_),
            (json{{"currentSpeakerDeviceId", "57"}, {"currentMicrophoneDeviceId", "microphone-1"}}));

  // A choice here changes its own key and keeps the other process's.
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {"currentSpeakerDeviceId", "41"}},
                    "onDeviceChangeStats")["currentSpeakerDeviceId"],
            "41");
  EXPECT_EQ(FileJson(defaults_),
            (json{{"currentSpeakerDeviceId", "41"}, {"currentMicrophoneDeviceId", "microphone-1"}}));
}

}  // namespace
