// The saved device choices shared by two plug-in processes: this one, the
// real QxRTCPlugin.so in the page host, and another qxrtc-page playing a
// page that chooses other devices meanwhile (or another process holding
// the lock of their folder).

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DeeplyNestedJson.h"
#include "FolderLockHolder.h"
#include "Host.h"
#include "child_process.h"
#include "foundation_control.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDefaultsVariable = "BRINDLE_USER_DEFAULTS";
constexpr const char* kSpeaker = "currentSpeakerDeviceId";
constexpr const char* kMicrophone = "currentMicrophoneDeviceId";
// Far longer than a command may wait for the lock, however slow the machine.
constexpr std::chrono::seconds kHeldThroughout(60);

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

json FileJson(const fs::path& path) { return json::parse(Contents(path), nullptr, false); }

class SavedChoicesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("saved-choices-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    defaults_ = folder_ / "UserDefaults.json";
    // Both processes keep their choices here.
    setenv(kDefaultsVariable, defaults_.c_str(), 1);
    // This process's defaults start afresh, as in a new process.
    ns::control::ReloadStandardUserDefaults();
    ns::control::SetLogTap([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (line.rfind("UserDefaults", 0) == 0) logged_.push_back(line);
    });
  }
  void TearDown() override {
    if (host_.module_loaded()) host_.ShutdownModule();
    ns::control::SetLogTap(nullptr);
    unsetenv(kDefaultsVariable);
    fs::remove_all(folder_);
  }
  // No file, and this process's defaults as a new process would find them.
  void StartAfresh() {
    fs::remove(defaults_);
    fs::remove(defaults_.string() + ".unreadable");
    ns::control::ReloadStandardUserDefaults();
  }
  std::vector<std::string> Logged() {
    std::lock_guard<std::mutex> lock(mutex_);
    return logged_;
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
  std::mutex mutex_;
  std::vector<std::string> logged_;  // guarded by mutex_
};

// Not a whole JSON dictionary, though a reader that stops early would take
// it for one: the device list reads it, and it is set aside whole, as a
// broken file would be.
TEST_F(SavedChoicesPageTest, AFileThatIsNotWholeJsonIsSetAsideWholeAndTheDevicesAreListed) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      // Valid JSON, but too deep to copy.
      {"nested too deep", DeeplyNestedJson(kSpeaker)},
      {"a NUL byte after the dictionary",
       std::string(R"({"currentSpeakerDeviceId": "41"})") + std::string(1, '\0') + R"({"other": "kept"})"},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    std::ofstream(defaults_, std::ios::binary) << c.text;
    const size_t logged = Logged().size();
    const json list = Command({{"command", "getDeviceList"}}, "onDeviceList");
    EXPECT_FALSE(list.contains("systemDefaultSpeakerDeviceId")) << list;
    EXPECT_FALSE(fs::exists(defaults_));
    EXPECT_EQ(Contents(defaults_.string() + ".unreadable"), c.text);
    const std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), logged + 1);
    EXPECT_NE(lines.back().find("the file is kept as " + defaults_.string() + ".unreadable"), std::string::npos)
        << lines.back();

    EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
    EXPECT_EQ(FileJson(defaults_), (json{{kSpeaker, "57"}}));
  }
}

// The file holds the last choice the engine accepted, in either process.
TEST_F(SavedChoicesPageTest, APickIsSavedWhateverAnotherProcessChoseMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  ASSERT_NO_FATAL_FAILURE(AnotherProcessChooses({{kSpeaker, "41"}}));
  ASSERT_EQ(FileJson(defaults_), (json{{kSpeaker, "41"}}));
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_EQ(FileJson(defaults_), (json{{kSpeaker, "57"}})) << "this process chose 57 last";

  // The same after a device list that put the saved choice back.
  EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "57");
  ASSERT_NO_FATAL_FAILURE(AnotherProcessChooses({{kSpeaker, "41"}}));
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_EQ(FileJson(defaults_), (json{{kSpeaker, "57"}})) << "this process chose 57 last";
  EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// Another process holds the folder's lock far longer than a save may wait
// for it: the page has its answer while that process still holds it, the
// choice applies, and the next save writes it.
TEST_F(SavedChoicesPageTest, APickWhileAnotherProcessHoldsTheLockIsAnsweredAndTheNextSaveWritesIt) {
  constexpr std::chrono::seconds kHeld(20);
  ASSERT_NO_FATAL_FAILURE(Load());
  FolderLockHolder holder(folder_.string(), kHeld);
  ASSERT_TRUE(holder.holding());
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_TRUE(holder.StillHolds()) << "the page waited for the other process to let go";
  EXPECT_FALSE(fs::exists(defaults_));
  const std::vector<std::string> lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot write " + defaults_.string()), std::string::npos) << lines[0];
  EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "57")
      << "the choice applies in this process";

  holder.End();
  // The same pick again is the next save: the file gets it, though this
  // process already holds it.
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_EQ(FileJson(defaults_), (json{{kSpeaker, "57"}}));
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kMicrophone, "microphone-1"}},
                    "onDeviceChangeStats")[kMicrophone],
            "microphone-1");
  EXPECT_EQ(FileJson(defaults_), (json{{kSpeaker, "57"}, {kMicrophone, "microphone-1"}}));
}

// A pick that could not be saved while another process held the lock is
// written by a later save only while the file still holds what this process
// read before the pick: a pick that another process saved since stands,
// here as well.
TEST_F(SavedChoicesPageTest, APickThatCouldNotBeSavedNeverOverwritesANewerOneFromAnotherProcess) {
  struct Case {
    const char* what;
    std::optional<std::string> other_pick;
    std::string speaker;  // the one in use and in the file at the end
  };
  const Case cases[] = {
      {"another process picks meanwhile", "41", "41"},
      {"no other process picks", std::nullopt, "57"},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    {
      FolderLockHolder holder(folder_.string(), kHeldThroughout);
      ASSERT_TRUE(holder.holding());
      EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
      ASSERT_FALSE(fs::exists(defaults_));
    }
    if (c.other_pick) {
      ASSERT_NO_FATAL_FAILURE(AnotherProcessChooses({{kSpeaker, *c.other_pick}}));
      EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], c.speaker)
          << "the other process's pick is the one in use";
    }
    EXPECT_EQ(Command({{"command", "deviceChanged"}, {kMicrophone, "microphone-1"}},
                      "onDeviceChangeStats")[kMicrophone],
              "microphone-1");
    EXPECT_EQ(FileJson(defaults_), (json{{kSpeaker, c.speaker}, {kMicrophone, "microphone-1"}}));
    EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], c.speaker);
  }
}

// Another process holds the folder's lock throughout: a page command waits
// for it once at most, whatever it reads and saves. The waits are counted,
// not timed; each case starts as a new process would.
TEST_F(SavedChoicesPageTest, ACommandWaitsForALockHeldElsewhereOnceAtMost) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    json command;
    std::string notify;
  };
  const json both = {{"command", "deviceChanged"}, {kMicrophone, "microphone-1"}, {kSpeaker, "57"}};
  const Case cases[] = {
      {"two picks", std::nullopt, both, "onDeviceChangeStats"},
      // Each read finds a file to set aside, under the lock.
      {"a device list over a file to set aside", "[1, 2]", {{"command", "getDeviceList"}}, "onDeviceList"},
      {"two picks over a file to set aside", "[1, 2]", both, "onDeviceChangeStats"},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    FolderLockHolder holder(folder_.string(), kHeldThroughout);
    ASSERT_TRUE(holder.holding());
    if (c.file) std::ofstream(defaults_) << *c.file;
    const size_t before = ns::control::FolderLockWaitsGivenUp();
    EXPECT_FALSE(Command(c.command, c.notify).is_null());
    EXPECT_EQ(ns::control::FolderLockWaitsGivenUp() - before, 1u);
    EXPECT_TRUE(holder.StillHolds());
    if (c.file) {
      EXPECT_EQ(Contents(defaults_), *c.file) << "left for a save that holds the lock";
    }
  }
}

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
