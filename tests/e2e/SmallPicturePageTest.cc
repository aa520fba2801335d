// qxrtc-page playing a page whose remote users send the smallest pictures
// an SDK can deliver, 1 x 1 and 3 x 1, on each engine: each fills its
// element with its colour.

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PngFile.h"
#include "child_process.h"

namespace {

using nlohmann::json;
using Rgb = std::array<int, 3>;

constexpr int32_t kViewWidth = 320;
constexpr int32_t kViewHeight = 240;
constexpr int kTolerance = 3;

struct Picture {
  uint32_t uid;
  int32_t width;
  int32_t height;
  const char* colour;
  Rgb rgb;
};

struct Engine {
  const char* type;
  uint32_t local;    // the user joining: each lesson's own, so its join is not the last one's
  const char* mark;  // of the remote users' streams
  std::vector<Picture> pictures;
};

std::string SnapshotPath(const std::filesystem::path& dir, const Engine& engine, const Picture& picture) {
  return (dir / (std::string(engine.type) + "-user-" + std::to_string(picture.uid) + ".png")).string();
}

// An "embed" step: its attributes are [name, value] pairs.
json Embed(const std::vector<std::array<std::string, 2>>& attributes, const std::string& as) {
  json pairs = json::array();
  for (const auto& [name, value] : attributes) pairs.push_back(json::array({name, value}));
  return {{"embed", pairs}, {"as", as}};
}

// The steps that show each picture in an element of its own, wait until
// each has been drawn, and take its snapshot.
json Lesson(const Engine& engine, const std::filesystem::path& dir) {
  json steps = json::array();
  steps.push_back(Embed({{"type", "application/x-rtc-engine"}, {"enginetype", engine.type}}, "engine"));
  steps.push_back(
      {{"post", "engine"}, {"message", {{"command", "joinChannel"}, {"uId", engine.local}, {"cId", "small"}}}});
  steps.push_back({{"wait_for", {{"page", {{"notify", "didJoinChannel"}, {"uId", engine.local}}}}}});
  for (const Picture& p : engine.pictures) {
    const std::string name = "user-" + std::to_string(p.uid);
    steps.push_back({{"sim", "remote_join"}, {"uid", p.uid}, {"stream", engine.mark}, {"width", p.width},
                     {"height", p.height}, {"pattern", "solid"}, {"colour", p.colour}});
    // A page previews a remote user once it has heard of them.
    const json joined = {{"notify", "remoteUserJoined"}, {"uId", p.uid}, {"streamMark", engine.mark}, {"mute", 0}};
    steps.push_back({{"wait_for", {{"page", joined}}}});
    steps.push_back(
        Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(p.uid)}, {"stream", engine.mark}}, name));
    steps.push_back({{"view", name}, {"width", kViewWidth}, {"height", kViewHeight}});
    const json preview = {{"command", "previewRemote"}, {"uid", p.uid}, {"streamMark", engine.mark}};
    steps.push_back({{"post", "engine"}, {"message", preview}});
  }
  for (const Picture& p : engine.pictures) {
    const std::string name = "user-" + std::to_string(p.uid);
    steps.push_back({{"wait_for", {{"drawn", name}}}});
    steps.push_back({{"snapshot", name}, {"png", SnapshotPath(dir, engine, p)}});
    steps.push_back({{"remove", name}});
  }
  steps.push_back({{"post", "engine"}, {"message", {{"command", "leaveChannel"}}}});
  steps.push_back({{"remove", "engine"}});
  return steps;
}

// Whether every sampled pixel, corners and centre, is within kTolerance of
// the colour.
::testing::AssertionResult Filled(const std::string& png, const Rgb& rgb) {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
  if (!host::ReadRgbaPng(png, &width, &height, &rgba)) return ::testing::AssertionFailure() << "no snapshot " << png;
  if (width != kViewWidth || height != kViewHeight) {
    return ::testing::AssertionFailure() << png << " is " << width << " x " << height;
  }
  const std::array<std::array<int32_t, 2>, 5> points = {
      {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}}};
  for (const auto& [x, y] : points) {
    const uint8_t* pixel = rgba.data() + (size_t(y) * width + x) * 4;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(pixel[i] - rgb[i]) > kTolerance) {
        return ::testing::AssertionFailure() << png << " at (" << x << ", " << y << ") is " << int(pixel[0]) << "/"
                                             << int(pixel[1]) << "/" << int(pixel[2]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SmallPicturePageTest, PicturesOfOnePixelAndOfOneRowFillTheirElementsOnBothEngines) {
  const Rgb red{255, 0, 0};
  const Rgb green{0, 255, 1};
  const Rgb blue{0, 0, 255};
  const Rgb white{255, 255, 255};
  const std::vector<Engine> engines = {
      {"0", 1001, "", {{2001, 1, 1, "red", red}, {2002, 3, 1, "blue", blue}}},
      {"2", 1002, "Cam", {{2001, 1, 1, "green", green}, {2002, 3, 1, "white", white}}},
  };
  const std::filesystem::path dir = testing::TempDir() + "small-pictures-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  json page = json::array();
  for (const Engine& engine : engines) {
    for (json& step : Lesson(engine, dir)) page.push_back(std::move(step));
  }
  page.push_back({{"shutdown", true}});
  const std::string script = (dir / "page.json").string();
  std::ofstream(script) << page.dump();

  const helper_test::ChildResult run =
      helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--plugin", QXRTC_PLUGIN_PATH, script});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const Engine& engine : engines) {
    for (const Picture& p : engine.pictures) {
      EXPECT_TRUE(Filled(SnapshotPath(dir, engine, p), p.rgb))
          << p.width << " x " << p.height << " on engine type " << engine.type;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
