// User defaults: a real file that outlives the process, shared with other
// processes, replaced whole, and never lost to what the file system does.

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "DeeplyNestedJson.h"
#include "FolderLockHolder.h"
#include "Foundation/UserDefaults.h"
#include "SavedFile.h"
#include "foundation_control.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kSpeaker = "currentSpeakerDeviceId";
constexpr const char* kMicrophone = "currentMicrophoneDeviceId";
// A user that file permissions bind, for a test run as root.
constexpr uid_t kNobody = 65534;
constexpr int kCannotGiveUpRoot = 125;
// The exit status of a program that could not be started, as the shell's.
constexpr int kCannotStart = 127;
// Far beyond any read of a small file; a hang ends the test here.
constexpr auto kHang = std::chrono::seconds(10);

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The user's home from the password database; nullopt when it has no entry.
std::optional<std::string> PasswordDatabaseHome(uid_t user) {
  std::vector<char> buffer(1 << 16);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

// Environment variables set (or, as nullopt, unset) for the object's life,
// then put back.
class ScopedEnvironment {
 public:
  using Values = std::vector<std::pair<std::string, std::optional<std::string>>>;
  explicit ScopedEnvironment(const Values& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) Set(name, value);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  Values saved_;
};

// The process works in that folder for the object's life.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedWorkingFolder() { fs::current_path(old_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  fs::path old_;
};

struct ProbeRun {
  int status = -1;
  std::vector<json> lines;
  std::vector<std::string> logged;
};

// The probe and what it needs to start, copied to a folder of their own
// under the temporary folder that every user may enter: a build tree under
// a folder that only its owner may enter (a home folder, a mktemp -d one)
// is out of another user's reach. What it needs: the libraries it loads
// from the build tree, and the sanitizers' suppression files that their
// options name.
class ReachableProbe {
 public:
  ReachableProbe() {
    std::string folder = testing::TempDir() + "user-defaults-probe-XXXXXX";
    if (!mkdtemp(folder.data())) return;
    folder_ = folder;
    std::error_code error;
    fs::permissions(folder_, kReadable, error);
    program_ = Copy(USER_DEFAULTS_PROBE_PATH);
    Copy(USER_DEFAULTS_PROBE_LIBRARY);
    for (char** entry = environ; *entry; ++entry) environment_.push_back(WithCopiedSuppressions(*entry));
    const char* libraries = std::getenv("LD_LIBRARY_PATH");
    environment_.push_back("LD_LIBRARY_PATH=" + folder_.string() + (libraries ? std::string(":") + libraries : ""));
  }
  ~ReachableProbe() {
    std::error_code error;
    if (!folder_.empty()) fs::remove_all(folder_, error);
  }
  ReachableProbe(const ReachableProbe&) = delete;
  ReachableProbe& operator=(const ReachableProbe&) = delete;

  const std::string& program() const { return program_; }
  const std::vector<std::string>& environment() const { return environment_; }

 private:
  static constexpr fs::perms kReadable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec;

  std::string Copy(const fs::path& from) {
    const fs::path to = folder_ / from.filename();
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    fs::permissions(to, kReadable, error);
    return to.string();
  }
  // NAME=VALUE, with a sanitizer option "suppressions=PATH" pointing at a
  // copy of the file.
  std::string WithCopiedSuppressions(std::string entry) {
    const std::string option = "suppressions=";
    if (entry.find("SAN_OPTIONS=") == std::string::npos) return entry;
    const size_t at = entry.find(option);
    if (at == std::string::npos) return entry;
    const size_t start = at + option.size();
    const size_t end = std::min(entry.find(':', start), entry.find(' ', start));
    const std::string copy = Copy(entry.substr(start, end == std::string::npos ? std::string::npos : end - start));
    return entry.replace(start, end == std::string::npos ? std::string::npos : end - start, copy);
  }

  fs::path folder_;
  std::string program_;
  std::vector<std::string> environment_;
};

// The probe started on the file: its standard output comes through out.
struct StartedProbe {
  pid_t pid = -1;
  int out = -1;
};

// Starts the probe playing steps on the file in a process of its own (see
// UserDefaultsProbe). Unprivileged (given the probe's reachable copy when
// run as root): as a user that file permissions bind; root gives up its
// privileges in the child before the probe starts.
StartedProbe StartProbe(const std::string& path, std::vector<std::string> steps,
                        const ReachableProbe* unprivileged = nullptr) {
  steps.insert(steps.begin(), {unprivileged ? unprivileged->program() : USER_DEFAULTS_PROBE_PATH, path});
  std::vector<char*> argv;
  for (std::string& arg : steps) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = unprivileged ? unprivileged->environment() : std::vector<std::string>();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    dup2(out[1], STDOUT_FILENO);
    if (unprivileged && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(kCannotGiveUpRoot);
    }
    if (unprivileged) {
      execve(argv[0], argv.data(), envp.data());
    } else {
      execv(argv[0], argv.data());
    }
    _exit(kCannotStart);
  }
  close(out[1]);
  return {child, out[0]};
}

// Plays steps on the file in a process of its own, to its end.
// Unprivileged: as a user that file permissions bind.
ProbeRun RunProbe(const std::string& path, std::vector<std::string> steps, bool unprivileged = false) {
  std::optional<ReachableProbe> reachable;
  if (unprivileged && geteuid() == 0) reachable.emplace();
  const StartedProbe probe = StartProbe(path, std::move(steps), reachable ? &*reachable : nullptr);
  if (probe.pid < 0) return {};
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(probe.out, chunk, sizeof(chunk))) != 0;) {
    if (n > 0) text.append(chunk, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(probe.out);
  ProbeRun run;
  int status = 0;
  waitpid(probe.pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    json parsed = json::parse(line, nullptr, false);
    if (parsed.contains("log")) {
      run.logged.push_back(parsed["log"]);
    } else {
      run.lines.push_back(parsed);
    }
  }
  return run;
}

// Makes a folder and what is in it belong to the user the unprivileged
// probe runs as.
void GiveToProbeUser(const fs::path& path) {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    folder_ = fs::path(home) / "user-defaults-test";
    fs::remove_all(folder_);
    path_ = (folder_ / "deep" / "UserDefaults.json").string();
    ns::control::SetLogTap([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      logged_.push_back(line);
    });
  }
  void TearDown() override {
    ns::control::SetLogTap(nullptr);
    fs::remove_all(folder_);
    for (const fs::path& folder : shared_) {
      std::error_code error;
      fs::permissions(folder, fs::perms::owner_all, error);
      fs::remove_all(folder, error);
    }
  }
  void WriteFile(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_) << text;
  }
  std::vector<std::string> TakeLogged() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(logged_, {});
  }
  // A folder under the temporary folder that every user can reach, for a
  // probe that runs as another user.
  fs::path SharedFolder() {
    std::string folder = testing::TempDir() + "user-defaults-XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    shared_.push_back(folder);
    return folder;
  }
  // Skips the test when root cannot become another user here.
  bool CannotRunUnprivileged(const ProbeRun& run) { return run.status == kCannotGiveUpRoot; }

  fs::path folder_;
  std::string path_;
  std::vector<fs::path> shared_;
  std::mutex mutex_;
  std::vector<std::string> logged_;  // guarded by mutex_
};

TEST_F(UserDefaultsTest, SynchronizedValuesOutliveTheObjectAndUnsavedOnesDoNot) {
  {
    ns::UserDefaults defaults(path_);
    EXPECT_EQ(defaults.stringForKey(kSpeaker), std::nullopt);
    defaults.setString("57", kSpeaker);
    defaults.setObject(ns::Value::Number(3), "count");
    EXPECT_TRUE(defaults.synchronize());
    defaults.setString("never saved", kMicrophone);
    EXPECT_EQ(defaults.stringForKey(kMicrophone), "never saved");
  }
  ns::UserDefaults again(path_);
  EXPECT_EQ(again.stringForKey(kSpeaker), "57");
  EXPECT_EQ(again.stringForKey("count"), std::nullopt) << "not text";
  EXPECT_EQ(again.objectForKey("count"), ns::Value::Number(3));
  EXPECT_EQ(again.stringForKey(kMicrophone), std::nullopt);

  // Replaced whole: nothing is left beside the file.
  EXPECT_EQ(Names(fs::path(path_).parent_path()), std::vector<std::string>{"UserDefaults.json"});
}

TEST_F(UserDefaultsTest, TheStandardFileIsUnderTheConfigurationFolderUnlessOverridden) {
  // Only the path is computed here; the environment is put back after.
  const ScopedEnvironment environment(
      {{"HOME", "/home/someone"}, {"XDG_CONFIG_HOME", "/xdg/config"}, {"BRINDLE_USER_DEFAULTS", std::nullopt}});
  EXPECT_EQ(ns::UserDefaults::standardPath(), "/xdg/config/Brindle/UserDefaults.json");
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(ns::UserDefaults::standardPath(), "/home/someone/.config/Brindle/UserDefaults.json");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ns::UserDefaults::standardPath(), "/home/someone/.config/Brindle/UserDefaults.json");
  // Without a home in the environment, the one the password database gives.
  const std::optional<std::string> home = PasswordDatabaseHome(getuid());
  ASSERT_TRUE(home);
  setenv("HOME", "", 1);
  EXPECT_EQ(ns::UserDefaults::standardPath(), *home + "/.config/Brindle/UserDefaults.json");
  unsetenv("HOME");
  EXPECT_EQ(ns::UserDefaults::standardPath(), *home + "/.config/Brindle/UserDefaults.json");
  setenv("BRINDLE_USER_DEFAULTS", path_.c_str(), 1);
  EXPECT_EQ(ns::UserDefaults::standardPath(), path_);
}

// A process without a home in its environment keeps its defaults under
// the home the password database gives, never in the folder it works in.
// The process runs as a user whose home there does not exist, so that no
// test writes in a real home.
TEST_F(UserDefaultsTest, WithoutAHomeVariableTheFileIsUnderTheHomeOfThePasswordDatabase) {
  const std::optional<std::string> home = PasswordDatabaseHome(kNobody);
  if (geteuid() != 0 || !home) {
    GTEST_SKIP() << "needs root and a user " << kNobody << ", so that no process writes in a real home";
  }
  if (fs::exists(*home)) GTEST_SKIP() << "user " << kNobody << " has a home here that a test must not write in";
  const std::string expected = *home + "/.config/Brindle/UserDefaults.json";
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(value ? "HOME empty" : "HOME unset");
    const fs::path working = SharedFolder();
    ASSERT_FALSE(working.empty());
    GiveToProbeUser(working);
    const ScopedEnvironment environment(
        {{"HOME", value}, {"XDG_CONFIG_HOME", std::nullopt}, {"BRINDLE_USER_DEFAULTS", std::nullopt}});
    ProbeRun run;
    {
      const ScopedWorkingFolder in(working);
      run = RunProbe("-", {"path", "set:currentSpeakerDeviceId=57", "sync"}, /*unprivileged=*/true);
    }
    if (CannotRunUnprivileged(run)) GTEST_SKIP() << "root cannot become user " << kNobody << " here";
    if (run.status == kCannotStart) GTEST_SKIP() << "the probe cannot start as user " << kNobody;
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (std::vector<json>{{{"path", expected}}, {{"sync", false}}}));
    EXPECT_EQ(Names(working), std::vector<std::string>{}) << "nothing in the working folder";
    ASSERT_EQ(run.logged.size(), 1u);
    EXPECT_NE(run.logged[0].find("cannot write " + expected), std::string::npos) << run.logged[0];
  }
}

TEST_F(UserDefaultsTest, EachSaveWritesOnlyItsOwnChangesIntoTheFileAsItIsThen) {
  WriteFile(R"({"currentSpeakerDeviceId": "41", "other": "kept"})");
  ns::UserDefaults a(path_);
  ns::UserDefaults b(path_);
  b.setString("m2", kMicrophone);
  ASSERT_TRUE(b.synchronize());
  a.setString("57", kSpeaker);
  ASSERT_TRUE(a.synchronize());
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "57"}, {kMicrophone, "m2"}, {"other", "kept"}}));

  // The same with a process of its own, which waits its turn for the folder.
  const ProbeRun run = RunProbe(path_, {"set:currentMicrophoneDeviceId=m3", "sync"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (std::vector<json>{{{"sync", true}}}));
  a.setString("63", kSpeaker);
  ASSERT_TRUE(a.synchronize());
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "63"}, {kMicrophone, "m3"}, {"other", "kept"}}));
  EXPECT_EQ(TakeLogged(), std::vector<std::string>{});
}

TEST_F(UserDefaultsTest, ReadsAnswerTheFileAsItIsNowWithThisObjectsChangesOverIt) {
  WriteFile(R"({"currentSpeakerDeviceId": "41"})");
  ns::UserDefaults a(path_);
  ns::UserDefaults b(path_);
  EXPECT_EQ(a.stringForKey(kSpeaker), "41");

  b.setString("57", kSpeaker);
  ASSERT_TRUE(b.synchronize());
  EXPECT_EQ(a.stringForKey(kSpeaker), "57") << "another's save is read at once";

  b.setString("m2", kMicrophone);
  a.setString("m1", kMicrophone);
  ASSERT_TRUE(b.synchronize());
  EXPECT_EQ(a.stringForKey(kMicrophone), "m1") << "its own newer unsaved pick comes first";
  EXPECT_EQ(b.stringForKey(kMicrophone), "m2");
  ASSERT_TRUE(a.synchronize());
  EXPECT_EQ(b.stringForKey(kMicrophone), "m1");

  ASSERT_EQ(RunProbe(path_, {"set:currentSpeakerDeviceId=77", "sync"}).status, 0);
  EXPECT_EQ(a.stringForKey(kSpeaker), "77") << "another process's save too";
  fs::remove(path_);
  EXPECT_EQ(a.stringForKey(kSpeaker), std::nullopt) << "a file taken away holds nothing";
}

// Every set is a pick, newer than any made before: the value read earlier
// too, and the value the file holds already.
TEST_F(UserDefaultsTest, APickOfAValueReadEarlierIsTheNewestAndIsSaved) {
  WriteFile(R"({"currentSpeakerDeviceId": "41"})");
  ns::UserDefaults a(path_);
  ns::UserDefaults b(path_);
  const std::optional<std::string> read = a.stringForKey(kSpeaker);
  ASSERT_EQ(read, "41");
  b.setString("57", kSpeaker);
  ASSERT_TRUE(b.synchronize());

  a.setString(*read, kSpeaker);
  EXPECT_TRUE(a.synchronize());
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "41"}}));
  EXPECT_EQ(b.stringForKey(kSpeaker), "41");
}

// A choice is compared with the file as it is at the save: this object
// wrote the same value before, but another process has saved its own since.
TEST_F(UserDefaultsTest, AChoiceIsWrittenWheneverTheFileHoldsAnythingElse) {
  ns::UserDefaults a(path_);
  a.setString("57", kSpeaker);
  ASSERT_TRUE(a.synchronize());
  ASSERT_EQ(RunProbe(path_, {"set:currentSpeakerDeviceId=41", "sync"}).status, 0);

  a.setString("57", kSpeaker);
  EXPECT_TRUE(a.synchronize());
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "57"}}));

  // With no pick to write, a save writes nothing: the file stays the one
  // that was renamed into place.
  const fs::file_time_type written = fs::last_write_time(path_);
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  EXPECT_TRUE(a.synchronize());
  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(path_), written);
}

// Another process holds the folder's lock and never lets go while the
// test looks: the save gives up long before that process ends, the change
// stays in memory, and the next save writes it.
TEST_F(UserDefaultsTest, ASaveWaitsForAHeldLockABoundedTimeAndTheNextSaveWritesTheChange) {
  // Far longer than the save may wait, however slow the machine.
  constexpr std::chrono::seconds kHeld(20);
  fs::create_directories(fs::path(path_).parent_path());
  FolderLockHolder holder(fs::path(path_).parent_path().string(), kHeld);
  ASSERT_TRUE(holder.holding());
  ns::UserDefaults defaults(path_);
  defaults.setString("57", kSpeaker);
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_TRUE(holder.StillHolds()) << "the save waited for the other process to end";
  EXPECT_EQ(defaults.stringForKey(kSpeaker), "57") << "the change stands in memory";
  EXPECT_FALSE(fs::exists(path_));
  const std::vector<std::string> lines = TakeLogged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot write " + path_), std::string::npos) << lines[0];

  holder.End();
  defaults.setString("m1", kMicrophone);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "57"}, {kMicrophone, "m1"}}));
}

// Changes a save could not write (another process held the lock) are
// written by a later save only while the file holds for each key what it
// held when the change was made: a value another process saved since
// stands, and is the one read here too.
TEST_F(UserDefaultsTest, AChangeASaveCouldNotWriteGivesWayToANewerValueFromAnotherProcess) {
  constexpr std::chrono::seconds kHeld(20);
  fs::create_directories(fs::path(path_).parent_path());
  ns::UserDefaults defaults(path_);
  {
    FolderLockHolder holder(fs::path(path_).parent_path().string(), kHeld);
    ASSERT_TRUE(holder.holding());
    defaults.setString("57", kSpeaker);
    defaults.setString("m1", kMicrophone);
    EXPECT_FALSE(defaults.synchronize());
  }
  ASSERT_EQ(RunProbe(path_, {"set:currentSpeakerDeviceId=41", "sync"}).status, 0);
  EXPECT_EQ(defaults.stringForKey(kSpeaker), "41") << "the other process's value stands";
  EXPECT_EQ(defaults.stringForKey(kMicrophone), "m1") << "nobody else changed it";
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "41"}, {kMicrophone, "m1"}}));
}

// A pick that a save could not write loses to a newer pick from another
// process, whatever that one equals and whichever is written last, and says
// so.
TEST_F(UserDefaultsTest, AnOlderPickNeverWinsOverANewerOneFromAnotherProcess) {
  constexpr std::chrono::seconds kHeld(20);
  struct Case {
    const char* what;
    const char* other;
  };
  const Case cases[] = {
      {"another value", "63"},
      {"the value the file holds already", "41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(R"({"currentSpeakerDeviceId": "41", "other": "kept"})");
    ns::UserDefaults defaults(path_);
    {
      FolderLockHolder holder(fs::path(path_).parent_path().string(), kHeld);
      ASSERT_TRUE(holder.holding());
      defaults.setString("57", kSpeaker);
      EXPECT_FALSE(defaults.synchronize());
    }
    TakeLogged();
    ASSERT_EQ(RunProbe(path_, {std::string("set:") + kSpeaker + "=" + c.other, "sync"}).status, 0);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(FileJson(path_), (json{{kSpeaker, c.other}, {"other", "kept"}}));
    EXPECT_EQ(defaults.stringForKey(kSpeaker), c.other);
    const std::vector<std::string> lines = TakeLogged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string("the pick of ") + kSpeaker + " made here gives way to a newer one"),
              std::string::npos)
        << lines[0];
  }
}

// Saves killed half-way, each stopped where its copy is written beside the
// file and has not replaced it yet: the file is whole after every kill, and
// the copies the dead saves left go with the next save.
TEST_F(UserDefaultsTest, SavesKilledHalfWayLeaveTheFileWholeAndTheNextSaveRemovesTheirCopies) {
  constexpr int kKills = 3;
  const fs::path folder = fs::path(path_).parent_path();
  WriteFile(R"({"currentSpeakerDeviceId": "41"})");
  for (int kills = 0; kills < kKills; ++kills) {
    const StartedProbe probe =
        StartProbe(path_, {"stop-in-saves", std::string("set:") + kSpeaker + "=" + std::to_string(57 + kills), "sync"});
    ASSERT_GE(probe.pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(probe.pid, &status, WUNTRACED), probe.pid);
    const bool stopped = WIFSTOPPED(status);
    kill(probe.pid, SIGKILL);
    if (stopped) waitpid(probe.pid, nullptr, 0);
    close(probe.out);
    ASSERT_TRUE(stopped) << "the probe ended without stopping in its save";
    EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "41"}})) << "after kill " << kills;
  }
  // Each save removed the copy the one before left: the last one's stays.
  std::vector<std::string> copies = Names(folder);
  copies.erase(std::remove(copies.begin(), copies.end(), "UserDefaults.json"), copies.end());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].rfind("UserDefaults.json.saving-", 0), 0u) << copies[0];

  ns::UserDefaults defaults(path_);
  defaults.setString("m1", kMicrophone);
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(Names(folder), std::vector<std::string>{"UserDefaults.json"});
  EXPECT_EQ(FileJson(path_), (json{{kSpeaker, "41"}, {kMicrophone, "m1"}}));
}

TEST_F(UserDefaultsTest, ManyWritersAtOnceLoseNoKey) {
  constexpr int kWriters = 6;
  constexpr int kRounds = 10;
  fs::create_directories(fs::path(path_).parent_path());
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w] {
      ns::UserDefaults defaults(path_);
      for (int round = 1; round <= kRounds; ++round) {
        defaults.setString(std::to_string(round), "writer" + std::to_string(w));
        EXPECT_TRUE(defaults.synchronize());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  json expected = json::object();
  for (int w = 0; w < kWriters; ++w) expected["writer" + std::to_string(w)] = std::to_string(kRounds);
  EXPECT_EQ(FileJson(path_), expected);
}

TEST_F(UserDefaultsTest, AnInvalidFileIsSetAsideUnderANameNoEarlierCopyHolds) {
  const std::vector<std::string> texts = {
      R"({"currentSpeakerDeviceId": "57")", "[1, 2]", "", "\xff\xfe", DeeplyNestedJson(kSpeaker),
      // Read whole: a NUL byte does not end it.
      std::string(R"({"currentSpeakerDeviceId": "57"})") + std::string(1, '\0') + R"({"other": "kept"})",
      // A dictionary, but larger than any settings file: never read.
      R"({"currentSpeakerDeviceId": "57", "pad": ")" + std::string(size_t{1} << 20, ' ') + R"("})"};
  std::vector<std::string> copies;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    WriteFile(text);
    ns::UserDefaults defaults(path_);
    EXPECT_EQ(defaults.stringForKey(kSpeaker), std::nullopt);
    const std::vector<std::string> lines = TakeLogged();
    ASSERT_EQ(lines.size(), 1u);
    const std::string kept_as = "the file is kept as ";
    const size_t where = lines[0].find(kept_as);
    ASSERT_NE(where, std::string::npos) << lines[0];
    const std::string copy = lines[0].substr(where + kept_as.size());
    EXPECT_EQ(copy.rfind(path_ + ".unreadable", 0), 0u) << copy;
    EXPECT_EQ(std::count(copies.begin(), copies.end(), copy), 0) << "an earlier copy's name";
    EXPECT_EQ(Contents(copy), text);
    copies.push_back(copy);

    defaults.setString("41", kSpeaker);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(ns::UserDefaults(path_).stringForKey(kSpeaker), "41");
  }
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Contents(copies[i]), texts[i]) << "every copy is kept";
}

TEST_F(UserDefaultsTest, AFileThatCannotBeWrittenFailsAndKeepsTheChange) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "deep") << "a file where the folder should be";
  ns::UserDefaults defaults(path_);
  defaults.setString("57", kSpeaker);
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_EQ(defaults.stringForKey(kSpeaker), "57");

  fs::remove(folder_ / "deep");
  EXPECT_TRUE(defaults.synchronize()) << "the change is written once it can be";
  EXPECT_EQ(ns::UserDefaults(path_).stringForKey(kSpeaker), "57");
}

// A file the process may not read, or an invalid one it may not move: the
// file stays as it is, the session's choices live in memory, and the log
// says so once, truthfully.
TEST_F(UserDefaultsTest, AFileThatCannotBeReadOrSetAsideIsLeftAsItIsAndNeverWrittenOver) {
  struct Case {
    const char* what;
    std::string text;
    fs::perms file_mode;
    bool folder_writable;
    const char* logged;
  };
  const std::string saved = R"({"currentMicrophoneDeviceId": "m1", "currentSpeakerDeviceId": "41"})";
  const Case cases[] = {
      {"no permission to read", saved, fs::perms::owner_write, true, "cannot be read (Permission denied)"},
      {"invalid, in a folder it may not change", "{broken", fs::perms::owner_all | fs::perms::others_read, false,
       "cannot be set aside (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = SharedFolder();
    ASSERT_FALSE(folder.empty());
    const fs::path path = folder / "UserDefaults.json";
    std::ofstream(path) << c.text;
    fs::permissions(path, c.file_mode);
    // Root owns the folder, or the probe runs as its owner: it may read and
    // search it, and change it only when the case says so.
    fs::permissions(folder, c.folder_writable ? fs::perms::owner_all
                                              : fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                                    fs::perms::others_exec);
    if (c.folder_writable) {
      GiveToProbeUser(folder);
      GiveToProbeUser(path);
    }

    const ProbeRun run = RunProbe(path, {"get:currentSpeakerDeviceId", "set:currentSpeakerDeviceId=57",
                                         "get:currentSpeakerDeviceId", "sync", "get:currentMicrophoneDeviceId",
                                         "sync"},
                                  /*unprivileged=*/true);
    if (CannotRunUnprivileged(run)) {
      GTEST_SKIP() << "root cannot become user " << kNobody << " here, so no read can be refused to it";
    }
    if (run.status == kCannotStart) {
      GTEST_SKIP() << "the probe cannot start as user " << kNobody << " from " << testing::TempDir()
                   << " (a folder it may not enter, or mounted without execution)";
    }
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (std::vector<json>{{{"get", nullptr}}, {{"get", "57"}}, {{"sync", false}},
                                            {{"get", nullptr}}, {{"sync", false}}}));
    ASSERT_FALSE(run.logged.empty());
    EXPECT_EQ(run.logged.size(), 1u) << "one line, however often it is tried";
    EXPECT_NE(run.logged[0].find(path.string()), std::string::npos) << run.logged[0];
    EXPECT_NE(run.logged[0].find(c.logged), std::string::npos) << run.logged[0];
    EXPECT_EQ(run.logged[0].find("kept as"), std::string::npos) << run.logged[0];

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(Contents(path), c.text) << "never written over";
    EXPECT_EQ(Names(folder), std::vector<std::string>{"UserDefaults.json"}) << "nor set aside";
  }
}

// A pipe would block the first read until a writer came; a folder can
// never be read. Neither is opened, waited for or replaced.
TEST_F(UserDefaultsTest, WhatIsNotARegularFileIsIgnoredWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<int(const char*)> make;
  };
  const Case cases[] = {
      {"a pipe", [](const char* path) { return mkfifo(path, 0600); }},
      {"a folder", [](const char* path) { return mkdir(path, 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(fs::path(path_).parent_path());
    ASSERT_EQ(c.make(path_.c_str()), 0);
    const fs::file_type type = fs::status(path_).type();

    std::future<std::vector<std::optional<std::string>>> answers = std::async(std::launch::async, [this] {
      ns::UserDefaults defaults(path_);
      std::vector<std::optional<std::string>> seen = {defaults.stringForKey(kSpeaker)};
      defaults.setString("57", kSpeaker);
      seen.push_back(defaults.synchronize() ? "saved" : "not saved");
      seen.push_back(defaults.stringForKey(kSpeaker));
      return seen;
    });
    if (answers.wait_for(kHang) != std::future_status::ready) {
      ADD_FAILURE() << "blocked on " << c.what;
      // A writer that comes and goes lets a blocked reader end.
      close(open(path_.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(answers.get(), (std::vector<std::optional<std::string>>{std::nullopt, "not saved", "57"}));
    const std::vector<std::string> lines = TakeLogged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
    EXPECT_EQ(fs::status(path_).type(), type) << "left as it was";
    EXPECT_EQ(Names(fs::path(path_).parent_path()), std::vector<std::string>{"UserDefaults.json"});
  }
}

}  // namespace
