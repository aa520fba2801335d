// The saved device choices shared by two plug-in processes: this one, the
// real QxRTCPlugin.so in the page host, and another qxrtc-page playing a
// page that chooses other devices meanwhile (or another process holding
// the lock of their folder).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "DeeplyNestedJson.h"
#include "FolderLockHolder.h"
#include "Host.h"
#include "SavedFile.h"
#include "child_process.h"
#include "dispatch_control.h"
#include "foundation_control.h"
#include "simulated_clock.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDefaultsVariable = "BRINDLE_USER_DEFAULTS";
constexpr const char* kSpeaker = "currentSpeakerDeviceId";
constexpr const char* kMicrophone = "currentMicrophoneDeviceId";
// Far longer than a command may wait for the lock, however slow the machine.
constexpr std::chrono::seconds kHeldThroughout(60);
// The most a read takes in; a larger file is set aside.
constexpr size_t kReadLimit = size_t{1} << 20;
// How often the writer tries again at first, and at the least once its
// retries have backed off.
constexpr std::chrono::milliseconds kFirstRetry(20);
constexpr std::chrono::milliseconds kLongestRetry(1000);

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// A save of this process's, stopped once its copy is written beside the
// file (its folder's lock held) until the end of the page waits for it, or
// has given up waiting for that lock.
class SaveHeldHalfWay {
 public:
  static void Start() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = released_ = armed_ = false;
    }
    ns::control::SetSaveCopyWrittenHook(&Hook);
  }
  static bool Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  static void ReleaseOnceTheEndWaits(size_t givenUp) {
    std::lock_guard<std::mutex> lock(mutex_);
    givenUp_ = givenUp;
    armed_ = true;
  }
  static void Stop() {
    ns::control::SetSaveCopyWrittenHook(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }

 private:
  // On the saving thread. Nothing signals either wait, so it looks again
  // and again; only a broken end never lets it go, and the test's time-out
  // says so.
  static void Hook() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_) return;
    held_ = true;
    while (!released_ && !(armed_ && (dispatch::control::SyncWaiters() > 0 ||
                                      ns::control::FolderLockWaitsGivenUp() > givenUp_))) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
    released_ = true;
  }

  static inline std::mutex mutex_;
  static inline bool held_ = false;
  static inline bool armed_ = false;
  static inline bool released_ = false;
  static inline size_t givenUp_ = 0;
};

// The stands-ins' clock moved on a step at a time, each step giving a timer
// due then its moment, until done holds or the steps reach total.
template <typename Done>
bool StepClockUntil(host::Host& host, Done done, std::chrono::milliseconds total,
                    std::chrono::milliseconds step = kFirstRetry) {
  for (auto moved = std::chrono::milliseconds::zero(); moved < total && !done(); moved += step) {
    const size_t attempts = ns::control::FolderLockAttempts();
    ns::control::AdvanceClock(step);
    host.RunUntil([&] { return done() || ns::control::FolderLockAttempts() > attempts; },
                  std::chrono::milliseconds(5));
  }
  return done();
}

json EmbedStep() {
  return json::parse(R"({"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"})");
}

json PickStep(const json& choice) {
  json change = choice;
  change["command"] = "deviceChanged";
  return {{"post", "engine"}, {"message", change}};
}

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
      if (line.rfind("UserDefaults", 0) == 0 || line.rfind("QxRTC: the pick of", 0) == 0) {
        logged_.push_back(line);
      }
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
    ASSERT_NO_FATAL_FAILURE(EmbedEngine());
  }
  void EmbedEngine() {
    const std::optional<PP_Instance> engine = host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}});
    ASSERT_TRUE(engine);
    engine_ = *engine;
  }
  // The file's values once they are these (written off the main thread),
  // or as they are past a limit no write comes near.
  json Settled(const json& expected) {
    host_.RunUntil([&] { return FileJson(defaults_) == expected; }, std::chrono::seconds(10));
    return FileJson(defaults_);
  }
  // Awaits this many more tries at the folder's lock, the stand-ins' clock
  // moved on so that retries come without waiting for them; a slow save
  // only makes the last, generous wait longer.
  bool AwaitAttempts(size_t more) {
    const size_t target = ns::control::FolderLockAttempts() + more;
    const auto done = [&] { return ns::control::FolderLockAttempts() >= target; };
    return StepClockUntil(host_, done, 10 * kLongestRetry) || host_.RunUntil(done, std::chrono::seconds(60));
  }
  // A microphone and a speaker, picked in one command, and the file that
  // holds them.
  const json both_ = {{kMicrophone, "microphone-1"}, {kSpeaker, "57"}};
  void PickBoth() {
    EXPECT_FALSE(Command({{"command", "deviceChanged"}, {kMicrophone, "microphone-1"}, {kSpeaker, "57"}},
                         "onDeviceChangeStats")
                     .is_null());
  }
  // The log says this of each of the two picks once.
  void ExpectOneLineByKey(const std::string& said) {
    for (const char* key : {kMicrophone, kSpeaker}) {
      EXPECT_EQ(CountContaining(Logged(), std::string("pick of ") + key + " made here " + said), 1u) << key;
    }
  }
  // Whether the file holds these values; said briefly, for large files.
  ::testing::AssertionResult Holds(const json& expected) {
    const json file = FileJson(defaults_);
    if (file == expected) return ::testing::AssertionSuccess();
    if (!file.is_object()) return ::testing::AssertionFailure() << "the file holds no dictionary";
    size_t missing = 0;
    for (const auto& [key, value] : expected.items()) missing += file.contains(key) && file[key] == value ? 0 : 1;
    return ::testing::AssertionFailure() << "the file holds " << file.size() << " keys of " << expected.size()
                                         << " expected, " << missing << " of them missing or other";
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
  // Another plug-in process chooses devices, one pick after another, and
  // goes.
  void AnotherProcessChooses(const json& choice) { AnotherProcessChoosesInTurn({choice}); }
  void AnotherProcessChoosesInTurn(const std::vector<json>& choices) {
    json steps = json::array();
    steps.push_back(EmbedStep());
    for (const json& choice : choices) steps.push_back(PickStep(choice));
    steps.push_back({{"remove", "engine"}});
    steps.push_back({{"shutdown", true}});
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
      // A dictionary, but larger than any settings file: never read.
      {"larger than any settings file",
       R"({"currentSpeakerDeviceId": "41", "pad": ")" + std::string(size_t{1} << 20, ' ') + R"("})"},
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
    EXPECT_EQ(Settled(json{{kSpeaker, "57"}}), (json{{kSpeaker, "57"}}));
  }
}

// The file holds the last choice the engine accepted, in either process.
TEST_F(SavedChoicesPageTest, APickIsSavedWhateverAnotherProcessChoseMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  ASSERT_NO_FATAL_FAILURE(AnotherProcessChooses({{kSpeaker, "41"}}));
  ASSERT_EQ(FileJson(defaults_), (json{{kSpeaker, "41"}}));
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_EQ(Settled(json{{kSpeaker, "57"}}), (json{{kSpeaker, "57"}})) << "this process chose 57 last";

  // The same after a device list that put the saved choice back.
  EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "57");
  ASSERT_NO_FATAL_FAILURE(AnotherProcessChooses({{kSpeaker, "41"}}));
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_EQ(Settled(json{{kSpeaker, "57"}}), (json{{kSpeaker, "57"}})) << "this process chose 57 last";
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
  host_.RunUntil([&] { return !Logged().empty(); }, std::chrono::seconds(10));
  const std::vector<std::string> lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot write " + defaults_.string()), std::string::npos) << lines[0];
  EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "57")
      << "the choice applies in this process";

  holder.End();
  // The same pick again is the next save: the file gets it, though this
  // process already holds it.
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  EXPECT_EQ(Settled(json{{kSpeaker, "57"}}), (json{{kSpeaker, "57"}}));
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kMicrophone, "microphone-1"}},
                    "onDeviceChangeStats")[kMicrophone],
            "microphone-1");
  EXPECT_EQ(Settled(json{{kSpeaker, "57"}, {kMicrophone, "microphone-1"}}),
            (json{{kSpeaker, "57"}, {kMicrophone, "microphone-1"}}));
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
    const json expected = {{kSpeaker, c.speaker}, {kMicrophone, "microphone-1"}};
    EXPECT_EQ(Settled(expected), expected);
    EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], c.speaker);
  }
}

// Another process holds the folder's lock throughout: a page command never
// waits for it, whatever it reads and saves. The waits are counted, not
// timed; each case starts as a new process would.
TEST_F(SavedChoicesPageTest, ACommandNeverWaitsForALockHeldElsewhere) {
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
    EXPECT_EQ(ns::control::FolderLockWaitsGivenUp() - before, 0u);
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
  const json expected = {{"currentSpeakerDeviceId", "41"}, {"currentMicrophoneDeviceId", "microphone-1"}};
  EXPECT_EQ(Settled(expected), expected);
}

// A pick made while another process holds the lock is answered at once and
// written once the lock is free: while the page runs on, or at its end.
TEST_F(SavedChoicesPageTest, APickMadeWhileTheLockIsHeldIsWrittenOnceTheLockIsFree) {
  struct Case {
    const char* what;
    bool end_at_once;
  };
  const Case cases[] = {{"the page runs on", false}, {"the page ends at once", true}};
  ASSERT_NO_FATAL_FAILURE(Load());
  const json picked = {{kSpeaker, "57"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(defaults_) << json{{kSpeaker, "41"}}.dump();
    {
      FolderLockHolder holder(folder_.string(), kHeldThroughout);
      ASSERT_TRUE(holder.holding());
      EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
      EXPECT_TRUE(holder.StillHolds());
    }
    if (c.end_at_once) {
      host_.Remove(engine_);
      EXPECT_EQ(FileJson(defaults_), picked);
      ASSERT_NO_FATAL_FAILURE(EmbedEngine());
    } else {
      EXPECT_EQ(Settled(picked), picked);
    }
    EXPECT_EQ(CountContaining(Logged(), "could not be saved"), 0u);
  }
}

// Another process holds the lock through the page's end: the end waits for
// it a bounded time and says which picks are not saved yet, once each, however
// many ends come; the picks are written once the lock is free, while the
// process runs on.
TEST_F(SavedChoicesPageTest, PicksUnwrittenAtTheEndAreLoggedOnceByKeyAndWrittenOnceTheLockIsFree) {
  ASSERT_NO_FATAL_FAILURE(Load());
  {
    FolderLockHolder holder(folder_.string(), kHeldThroughout);
    ASSERT_TRUE(holder.holding());
    PickBoth();
    for (int end = 1; end <= 2; ++end) {
      SCOPED_TRACE(end);
      host_.Remove(engine_);
      EXPECT_TRUE(holder.StillHolds());
      EXPECT_FALSE(fs::exists(defaults_));
      EXPECT_EQ(CountContaining(Logged(), "could not be saved"), 2u);
      ExpectOneLineByKey("could not be saved before the end");
      ASSERT_NO_FATAL_FAILURE(EmbedEngine());
    }
  }
  EXPECT_EQ(Settled(both_), both_);
  host_.ShutdownModule();
  EXPECT_EQ(CountContaining(Logged(), "left unsaved"), 0u);
}

// The module unloads while another process holds the lock: the picks left
// are said once each, and nothing of the writer runs after, however long the
// stand-ins' clock runs on.
TEST_F(SavedChoicesPageTest, AnUnloadSaysWhichPicksItLeavesAndEndsTheWriter) {
  ASSERT_NO_FATAL_FAILURE(Load());
  FolderLockHolder holder(folder_.string(), kHeldThroughout);
  ASSERT_TRUE(holder.holding());
  PickBoth();
  host_.ShutdownModule();
  ExpectOneLineByKey("is left unsaved");

  holder.End();
  const size_t attempts = ns::control::FolderLockAttempts();
  for (int step = 0; step < 20; ++step) {
    ns::control::AdvanceClock(kLongestRetry);
    host_.RunFor(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ns::control::FolderLockAttempts(), attempts);
  EXPECT_FALSE(fs::exists(defaults_));
}

// A save under way holds the lock, stopped half-way, when the page's end
// comes: the end waits for that save, which writes the picks, and never
// waits for the lock its own process holds.
TEST_F(SavedChoicesPageTest, TheEndWaitsForASaveUnderWayAndNeverForItsOwnLock) {
  ASSERT_NO_FATAL_FAILURE(Load());
  {
    FolderLockHolder holder(folder_.string(), kHeldThroughout);
    ASSERT_TRUE(holder.holding());
    PickBoth();
    // The first save found the lock held; the next is a retry.
    ASSERT_TRUE(host_.RunUntil([&] { return CountContaining(Logged(), "another process holds its lock") > 0; },
                               std::chrono::seconds(10)));
    SaveHeldHalfWay::Start();
  }
  // A retry takes the freed lock and stops with its copy written.
  ASSERT_TRUE(host_.RunUntil([] { return SaveHeldHalfWay::Held(); }, std::chrono::seconds(30)));
  const size_t givenUp = ns::control::FolderLockWaitsGivenUp();
  SaveHeldHalfWay::ReleaseOnceTheEndWaits(givenUp);
  host_.Remove(engine_);
  SaveHeldHalfWay::Stop();
  EXPECT_EQ(ns::control::FolderLockWaitsGivenUp(), givenUp) << "the end waited for its own process's lock";
  EXPECT_EQ(CountContaining(Logged(), "could not be saved"), 0u);
  EXPECT_EQ(FileJson(defaults_), both_) << "the save under way had not ended when the end did";
}

// Other processes hold the lock briefly, each for the step of one pick, as
// their saves do: no pick is lost, both are written while the page runs,
// and the log says what happened, with no wait that never was.
TEST_F(SavedChoicesPageTest, ABriefSaveInTheWayLosesNoPick) {
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const json& pick : {json{{kMicrophone, "microphone-1"}}, json{{kSpeaker, "57"}}}) {
    FolderLockHolder holder(folder_.string(), kHeldThroughout);
    ASSERT_TRUE(holder.holding());
    json command = pick;
    command["command"] = "deviceChanged";
    EXPECT_FALSE(Command(command, "onDeviceChangeStats").is_null());
  }
  EXPECT_EQ(Settled(both_), both_);
  const std::vector<std::string> lines = Logged();
  EXPECT_GE(CountContaining(lines, "another process holds its lock"), 1u);
  EXPECT_EQ(CountContaining(lines, "for over"), 0u);
}

// A pick made here while the lock was held is older than the picks another
// process makes after: it never comes back over them, whatever they equal,
// in the file or in what this page reads.
TEST_F(SavedChoicesPageTest, AnOlderPickNeverComesBackOverNewerOnes) {
  struct Case {
    const char* what;
    std::vector<std::string> other_picks;
  };
  const Case cases[] = {
      {"another speaker, then the first again", {"57", "41"}},
      {"the speaker the file holds already", {"41"}},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(defaults_) << json{{kSpeaker, "41"}}.dump();
    {
      FolderLockHolder holder(folder_.string(), kHeldThroughout);
      ASSERT_TRUE(holder.holding());
      EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
    }
    std::vector<json> picks;
    for (const std::string& speaker : c.other_picks) picks.push_back({{kSpeaker, speaker}});
    ASSERT_NO_FATAL_FAILURE(AnotherProcessChoosesInTurn(picks));
    // A later save of this page's own.
    EXPECT_EQ(Command({{"command", "deviceChanged"}, {kMicrophone, "microphone-1"}}, "onDeviceChangeStats")[kMicrophone],
              "microphone-1");
    const json expected = {{kSpeaker, "41"}, {kMicrophone, "microphone-1"}};
    EXPECT_EQ(Settled(expected), expected);
    EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "41");
    host_.Remove(engine_);
    EXPECT_EQ(FileJson(defaults_), expected);
    ASSERT_NO_FATAL_FAILURE(EmbedEngine());
  }
}

// A file of 2 GiB (NUL bytes, holding no disk) is never read: the device
// list answers, and the file is set aside as any unusable one.
TEST_F(SavedChoicesPageTest, AHugeFileIsSetAsideUnread) {
  {
    std::ofstream(defaults_) << "";
  }
  fs::resize_file(defaults_, std::uintmax_t{2} << 30);
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_FALSE(Command({{"command", "getDeviceList"}}, "onDeviceList").contains("systemDefaultSpeakerDeviceId"));
  EXPECT_EQ(fs::file_size(defaults_.string() + ".unreadable"), std::uintmax_t{2} << 30);
  EXPECT_EQ(CountContaining(Logged(), "is larger than 1048576 bytes; starting empty"), 1u);
}

// Pages pick at once in four processes while savers stop half-way through
// their saves, holding the lock, and are killed there: every key ends on
// one page's last pick, never on an earlier one, and a pick made after them
// all is the one that stays.
TEST_F(SavedChoicesPageTest, PagesPickingAtOnceWhileSavesAreKilledEndOnTheLastPicks) {
  constexpr int kPages = 4;
  constexpr int kPicks = 60;
  std::set<std::string> last_speakers;
  std::set<std::string> last_microphones;
  std::vector<pid_t> pages;
  for (int page = 1; page <= kPages; ++page) {
    json steps = json::array();
    steps.push_back(EmbedStep());
    for (int pick = 1; pick <= kPicks; ++pick) {
      const std::string speaker = std::to_string(1000 * page + pick);
      const std::string microphone = "microphone-" + std::to_string(page) + "-" + std::to_string(pick);
      steps.push_back({{"sim", "device_plug"}, {"kind", "speaker"}, {"id", speaker}, {"name", speaker}});
      steps.push_back({{"sim", "device_plug"}, {"kind", "microphone"}, {"id", microphone}, {"name", microphone}});
      steps.push_back(PickStep({{kSpeaker, speaker}, {kMicrophone, microphone}}));
      steps.push_back({{"wait_ms", 20}});
      if (pick == kPicks) {
        last_speakers.insert(speaker);
        last_microphones.insert(microphone);
      }
    }
    steps.push_back({{"remove", "engine"}});
    steps.push_back({{"shutdown", true}});
    const fs::path script = folder_ / ("page-" + std::to_string(page) + ".json");
    std::ofstream(script) << steps.dump();
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      execl(QXRTC_PAGE_PATH, QXRTC_PAGE_PATH, "--plugin", QXRTC_PLUGIN_PATH, script.c_str(), nullptr);
      _exit(127);
    }
    ASSERT_GT(child, 0);
    pages.push_back(child);
  }
  auto running = [&] {
    return std::any_of(pages.begin(), pages.end(), [](pid_t page) { return page > 0; });
  };
  auto reap = [&] {
    for (pid_t& page : pages) {
      int status = 0;
      if (page > 0 && waitpid(page, &status, WNOHANG) == page) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a page failed: " << status;
        page = -1;
      }
    }
  };
  // Savers, each stopped once its copy is written (holding the lock), then
  // killed there, one after another while the pages pick.
  int killed = 0;
  for (; running(); ++killed) {
    const std::string value = "saver=" + std::to_string(killed);
    const pid_t saver = fork();
    if (saver == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      execl(USER_DEFAULTS_PROBE_PATH, USER_DEFAULTS_PROBE_PATH, defaults_.c_str(), "stop-in-saves",
            ("set:" + value).c_str(), "sync", nullptr);
      _exit(127);
    }
    ASSERT_GT(saver, 0);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, WUNTRACED), saver);
    kill(saver, SIGKILL);
    if (WIFSTOPPED(status)) waitpid(saver, &status, 0);
    const json file = FileJson(defaults_);
    ASSERT_TRUE(file.is_object() || !fs::exists(defaults_)) << "after kill " << killed;
    reap();
  }
  EXPECT_GT(killed, 0);
  const json file = FileJson(defaults_);
  ASSERT_TRUE(file.is_object()) << file;
  EXPECT_EQ(last_speakers.count(file.value(kSpeaker, "")), 1u) << file;
  EXPECT_EQ(last_microphones.count(file.value(kMicrophone, "")), 1u) << file;

  // The last pick of all, made here while a saver holds the lock.
  ASSERT_NO_FATAL_FAILURE(Load());
  {
    FolderLockHolder holder(folder_.string(), kHeldThroughout);
    ASSERT_TRUE(holder.holding());
    PickBoth();
  }
  host_.Remove(engine_);
  const json last = FileJson(defaults_);
  EXPECT_EQ(last.value(kSpeaker, ""), "57");
  EXPECT_EQ(last.value(kMicrophone, ""), "microphone-1");
}

// A time in the file later than now (a clock set back since, or damage)
// never holds back a pick made now: the pick is written and read back, and
// nothing blames another process.
TEST_F(SavedChoicesPageTest, APickMadeNowWinsOverAnyTimeInTheFile) {
  // The machine's clock, read only to write a time a day past it: a margin
  // no stall comes near.
  const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const int64_t aDay = int64_t{86400} * 1000 * 1000;
  const json times[] = {json(now + aDay), json(std::numeric_limits<int64_t>::max()), json(1e300)};
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const json& time : times) {
    SCOPED_TRACE(time.dump());
    StartAfresh();
    std::ofstream(defaults_) << json{{kSpeaker, "41"}, {"UserDefaults.pickTimes", {{kSpeaker, time}}}}.dump();
    EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
    EXPECT_EQ(Settled(json{{kSpeaker, "57"}}), (json{{kSpeaker, "57"}}));
    EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "57");
  }
  EXPECT_EQ(CountContaining(Logged(), "gives way"), 0u);
}

// Files near the most a read takes in: a save writes compactly where
// indenting would pass it, and leaves the file as it is where even that
// would; either way the next read takes the file whole, every key of it.
TEST_F(SavedChoicesPageTest, ASaveNeverWritesAFileItsReadWouldSetAside) {
  // Keys of another program's, with values of this length.
  const auto manyKeys = [](int count, size_t length) {
    json file = json::object();
    for (int key = 0; key < count; ++key) file["k" + std::to_string(100000 + key)] = std::string(length, 'v');
    return file;
  };
  // Padded with one more key to exactly the limit, as indent writes it.
  const auto atTheLimit = [](json file, int indent) {
    file["pad"] = "";
    const size_t size = file.dump(indent).size() + (indent > 0 ? 1 : 0);
    file["pad"] = std::string(kReadLimit - size, 'p');
    return file.dump(indent) + (indent > 0 ? "\n" : "");
  };
  struct Case {
    const char* what;
    std::string text;
    bool written;
  };
  const Case cases[] = {
      {"an indented file of many keys at the limit", atTheLimit(manyKeys(19000, 38), 2), true},
      {"a compact file of 1,000,000 bytes that indenting would pass", manyKeys(20000, 38).dump(), true},
      {"a compact file at the limit", atTheLimit(json::object(), -1), false},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    ASSERT_LE(c.text.size(), kReadLimit);
    std::ofstream(defaults_, std::ios::binary) << c.text;
    const size_t logged = CountContaining(Logged(), "larger than");
    json expected = json::parse(c.text);
    if (c.written) expected[kSpeaker] = "57";
    EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
    if (c.written) {
      // A save of a file this size takes seconds on a slow, sanitized build.
      host_.RunUntil([&] { return FileJson(defaults_) == expected; }, std::chrono::seconds(60));
      EXPECT_TRUE(Holds(expected));
    } else {
      ASSERT_TRUE(host_.RunUntil([&] { return CountContaining(Logged(), "larger than") > logged; },
                                 std::chrono::seconds(60)));
      // Tried again, and again said nothing more.
      ASSERT_TRUE(AwaitAttempts(2));
      EXPECT_EQ(CountContaining(Logged(), "larger than"), logged + 1);
      EXPECT_EQ(Contents(defaults_), c.text);
    }
    EXPECT_LE(fs::file_size(defaults_), kReadLimit);
    EXPECT_EQ(Command({{"command", "getDeviceList"}}, "onDeviceList")["systemDefaultSpeakerDeviceId"], "57");
    EXPECT_FALSE(fs::exists(defaults_.string() + ".unreadable"));
    EXPECT_TRUE(Holds(expected));
  }
}

// A folder stands where the file should be: the writer tries again ever
// less often, down to once a second of the stand-ins' clock, and writes the
// pick within about a second once the folder is gone.
TEST_F(SavedChoicesPageTest, RetriesOfAFileThatCannotBeWrittenBackOff) {
  fs::create_directories(defaults_);
  ASSERT_NO_FATAL_FAILURE(Load());
  const size_t before = ns::control::FolderLockAttempts();
  EXPECT_EQ(Command({{"command", "deviceChanged"}, {kSpeaker, "57"}}, "onDeviceChangeStats")[kSpeaker], "57");
  ASSERT_TRUE(host_.RunUntil([&] { return ns::control::FolderLockAttempts() > before; }, std::chrono::seconds(10)));

  const auto start = ns::control::Now();
  const size_t first = ns::control::FolderLockAttempts();
  StepClockUntil(host_, [] { return false; }, 10 * kLongestRetry);
  const auto span = ns::control::Now() - start;
  const size_t made = ns::control::FolderLockAttempts() - first;
  // 20, 40, ... 640 ms, then a second each: seven in the first 1.3 s. A
  // stalled machine makes fewer, never more.
  const auto backedOff = span - 63 * kFirstRetry;
  EXPECT_LE(made, 7 + backedOff / kLongestRetry + 1);
  EXPECT_GE(made, backedOff / (2 * kLongestRetry)) << "retries stopped";

  // The next retry, due within a second, writes it.
  fs::remove(defaults_);
  const size_t fixed = ns::control::FolderLockAttempts();
  const auto written = [&] { return FileJson(defaults_) == json{{kSpeaker, "57"}}; };
  EXPECT_TRUE(StepClockUntil(host_, written, kLongestRetry + 10 * kFirstRetry) ||
              host_.RunUntil(written, std::chrono::seconds(60)));
  EXPECT_LE(ns::control::FolderLockAttempts(), fixed + 1) << "written by the first retry";
}

}  // namespace
