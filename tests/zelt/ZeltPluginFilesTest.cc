// Files the real QxRTCPlugin.so meets with the Zelt engine that are not what
// they should be: a placeholder picture whose read fails, a Zelt log that is
// a pipe, and the plug-in loaded through a link. None may crash or hang the
// plug-in.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PngFile.h"
#include "ZeltPluginFixture.h"
#include "child_process.h"
#include "foundation_control.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint32_t kLocal = 1001;
constexpr const char* kPictureUnread = "The placeholder picture image_yinpin.tiff cannot be read";
// Reading this file from its start fails with an input/output error.
constexpr const char* kFailingRead = "/proc/self/mem";
// A page of a few steps takes a second or two; a hung one is stopped here.
constexpr const char* kPageLimitSeconds = "120";
constexpr int kWaitLimitMs = 30000;

json CameraEnable(bool enable) {
  return {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Cam"}, {"enable", enable}};
}

json Embed(const std::vector<std::array<std::string, 2>>& attributes, const std::string& as) {
  json pairs = json::array();
  for (const auto& [name, value] : attributes) pairs.push_back(json::array({name, value}));
  return {{"embed", pairs}, {"as", as}};
}

json WaitFor(const json& what) { return {{"wait_for", what}, {"limit_ms", kWaitLimitMs}}; }

// A folder of its own under the test's temporary folder, removed with it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// qxrtc-page playing these steps with that plug-in path and home folder,
// stopped if it has not ended by the limit.
helper_test::ChildResult PlayPage(const TempFolder& folder, const json& steps, const std::string& plugin,
                                  const fs::path& home) {
  const std::string script = (folder.path() / "page.json").string();
  std::ofstream(script) << steps.dump();
  return helper_test::ChildProcess::Run(
      "/usr/bin/env", {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(), "timeout", "-s",
                       "KILL", kPageLimitSeconds, QXRTC_PAGE_PATH, "--plugin", plugin, script});
}

bool Created(const helper_test::ChildResult& run, const std::string& name) {
  const std::vector<json> lines = run.Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const json& line) {
    return line.is_object() && line.value("created", json()) == json({{"name", name}, {"ok", true}});
  });
}

class ZeltPluginFilesTest : public ZeltPluginFixture {
 protected:
  void TearDown() override {
    ZeltPluginFixture::TearDown();
    ns::control::SetLogTap(nullptr);
    // Back to the bundle the loaded plug-in has.
    ns::control::RegisterBundle(QXRTC_PLUGIN_BUNDLE_IDENTIFIER, QXRTC_PLUGIN_BUNDLE_PATH);
  }

  void CountLogLines(const std::string& text) {
    ns::control::SetLogTap([this, text](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (line == text) ++counted_;
    });
  }
  int Counted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counted_;
  }

  std::mutex mutex_;
  int counted_ = 0;  // guarded by mutex_
};

TEST_F(ZeltPluginFilesTest, APictureWhoseReadFailsIsTreatedAsAMissingOneAndLoggedOnce) {
  const TempFolder bundle("failing-picture-bundle");
  const fs::path resources = bundle.path() / "Contents" / "Resources";
  fs::create_directories(resources);
  fs::create_symlink(kFailingRead, resources / "image_yinpin.tiff");
  ns::control::RegisterBundle(QXRTC_PLUGIN_BUNDLE_IDENTIFIER, bundle.path().string());
  CountLogLines(kPictureUnread);

  const PP_Instance engine = EmbedEngine();
  EmbedVideo(kLocal, "Cam");
  Post(engine, {{"command", "preview"}, {"uid", kLocal}});
  Join(engine, kLocal);
  // Off, on and off again: the picture is tried once, and an empty frame
  // stands in for it.
  for (const bool enable : {false, true, false}) {
    Post(engine, CameraEnable(enable));
    if (enable) continue;
    const uint64_t pushed = CameraStream().pushedFrames;
    EXPECT_TRUE(RunUntil([&] { return CameraStream().pushedFrames > pushed; }));
  }
  EXPECT_EQ(Counted(), 1);
}

TEST(ZeltPluginFilesPageTest, AZeltLogThatIsAPipeIsNotOpenedAndTheEngineStarts) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& log, const fs::path& folder)> make;
  };
  const std::vector<Case> cases = {
      {"a pipe", [](const fs::path& log, const fs::path&) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); }},
      {"a link to a pipe",
       [](const fs::path& log, const fs::path& folder) {
         ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
         fs::create_symlink(folder / "pipe", log);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder("zelt-log-pipe");
    const fs::path home = folder.path() / "home";
    const fs::path log = home / "Library" / "Logs" / "ZeltLog";
    fs::create_directories(log.parent_path());
    c.make(log, folder.path());
    const json page = json::array({Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}}, "engine"),
                                   {{"remove", "engine"}},
                                   {{"shutdown", true}}});

    const helper_test::ChildResult run = PlayPage(folder, page, QXRTC_PLUGIN_PATH, home);
    EXPECT_EQ(run.status, 0) << "stopped after " << kPageLimitSeconds << " s, or failed: " << run.err;
    EXPECT_TRUE(Created(run, "engine")) << run.out;
  }
}

TEST(ZeltPluginFilesPageTest, APluginLoadedThroughALinkFindsItsBundleAndShowsThePlaceholder) {
  const TempFolder folder("linked-plugin");
  const fs::path linked = folder.path() / "elsewhere" / "QxRTCPlugin.so";
  fs::create_directories(linked.parent_path());
  fs::create_symlink(QXRTC_PLUGIN_PATH, linked);
  const fs::path home = folder.path() / "home";
  fs::create_directories(home);
  const std::string snapshot = (folder.path() / "camera-off.png").string();
  const json preview = {{"command", "preview"}, {"uid", kLocal}};
  const json join = {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}};
  json page = json::array({
      Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}}, "engine"),
      Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(kLocal)}, {"stream", "Cam"}}, "local"),
      {{"view", "local"}, {"width", 320}, {"height", 240}},
      {{"post", "engine"}, {"message", preview}},
      {{"post", "engine"}, {"message", join}},
      WaitFor({{"page", {{"notify", "didJoinChannel"}, {"uId", kLocal}}}}),
      WaitFor({{"drawn", "local"}}),
      {{"post", "engine"}, {"message", CameraEnable(false)}},
  });
  // A camera frame already on its way may land first: the picture has
  // surely been drawn a few frames later.
  for (int frame = 0; frame < 3; ++frame) page.push_back(WaitFor({{"drawn", "local"}}));
  page.push_back({{"snapshot", "local"}, {"png", snapshot}});
  page.push_back({{"shutdown", true}});

  const helper_test::ChildResult run = PlayPage(folder, page, linked.string(), home);
  ASSERT_EQ(run.status, 0) << run.err;
  host::GraphicsHost::Image image;
  ASSERT_TRUE(host::ReadRgbaPng(snapshot, &image.width, &image.height, &image.rgba));
  EXPECT_TRUE(zelt_view::ShowsPlaceholder(image));
}

}  // namespace
