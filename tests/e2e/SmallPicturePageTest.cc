// qxrtc-page playing pages whose remote users send pictures of awkward
// sizes, on each engine: the smallest an SDK can deliver, 1 x 1 and 3 x 1,
// fill their elements with their colour; odd-sized quadrants keep their
// colours right up to the edges between them.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PngFile.h"
#include "TestPicture/I420Picture.h"
#include "child_process.h"

namespace {

using nlohmann::json;
using Rgb = std::array<int, 3>;

constexpr int32_t kViewWidth = 320;
constexpr int32_t kViewHeight = 240;
constexpr int kTolerance = 3;

// A remote user's picture, as the remote_join step describes it, or the
// local user's own camera's, and the view of the element that shows it.
struct Shown {
  uint32_t uid;
  json picture;
  int32_t view_width = kViewWidth;
  int32_t view_height = kViewHeight;
  bool camera = false;  // the local user's preview
};

struct Engine {
  const char* type;
  uint32_t local;    // the user joining: each lesson's own, so its join is not the last one's
  const char* mark;  // of the remote users' streams
  std::vector<Shown> shown;
};

std::string SnapshotPath(const std::filesystem::path& dir, const Engine& engine, uint32_t uid) {
  return (dir / (std::string(engine.type) + "-user-" + std::to_string(uid) + ".png")).string();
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
  for (const Shown& s : engine.shown) {
    const std::string name = "user-" + std::to_string(s.uid);
    if (s.camera) {
      json camera = {{"sim", "camera"}};
      camera.update(s.picture);
      steps.push_back(camera);
      steps.push_back(
          Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(s.uid)}, {"stream", "Cam"}}, name));
      steps.push_back({{"view", name}, {"width", s.view_width}, {"height", s.view_height}});
      steps.push_back({{"post", "engine"}, {"message", {{"command", "preview"}, {"uid", s.uid}}}});
      continue;
    }
    json join = {{"sim", "remote_join"}, {"uid", s.uid}, {"stream", engine.mark}};
    join.update(s.picture);
    steps.push_back(join);
    // A page previews a remote user once it has heard of them.
    const json joined = {{"notify", "remoteUserJoined"}, {"uId", s.uid}, {"streamMark", engine.mark}, {"mute", 0}};
    steps.push_back({{"wait_for", {{"page", joined}}}});
    steps.push_back(
        Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(s.uid)}, {"stream", engine.mark}}, name));
    steps.push_back({{"view", name}, {"width", s.view_width}, {"height", s.view_height}});
    const json preview = {{"command", "previewRemote"}, {"uid", s.uid}, {"streamMark", engine.mark}};
    steps.push_back({{"post", "engine"}, {"message", preview}});
  }
  for (const Shown& s : engine.shown) {
    const std::string name = "user-" + std::to_string(s.uid);
    steps.push_back({{"wait_for", {{"drawn", name}}}});
    steps.push_back({{"snapshot", name}, {"png", SnapshotPath(dir, engine, s.uid)}});
    steps.push_back({{"remove", name}});
  }
  steps.push_back({{"post", "engine"}, {"message", {{"command", "leaveChannel"}}}});
  steps.push_back({{"remove", "engine"}});
  return steps;
}

// Plays every engine's lesson in one page, then shuts the module down.
helper_test::ChildResult PlayLessons(const std::vector<Engine>& engines, const std::filesystem::path& dir) {
  json page = json::array();
  for (const Engine& engine : engines) {
    for (json& step : Lesson(engine, dir)) page.push_back(std::move(step));
  }
  page.push_back({{"shutdown", true}});
  const std::string script = (dir / "page.json").string();
  std::ofstream(script) << page.dump();
  return helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--plugin", QXRTC_PLUGIN_PATH, script});
}

struct Snapshot {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;

  Rgb Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

::testing::AssertionResult ReadSnapshot(const std::string& png, int32_t width, int32_t height, Snapshot* snapshot) {
  if (!host::ReadRgbaPng(png, &snapshot->width, &snapshot->height, &snapshot->rgba)) {
    return ::testing::AssertionFailure() << "no snapshot " << png;
  }
  if (snapshot->width != width || snapshot->height != height) {
    return ::testing::AssertionFailure() << png << " is " << snapshot->width << " x " << snapshot->height;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PixelNear(const Snapshot& snapshot, int32_t x, int32_t y, const Rgb& rgb) {
  const Rgb seen = snapshot.Pixel(x, y);
  for (int i = 0; i < 3; ++i) {
    if (std::abs(seen[i] - rgb[i]) > kTolerance) {
      return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << seen[0] << "/" << seen[1] << "/"
                                           << seen[2] << ", expected " << rgb[0] << "/" << rgb[1] << "/" << rgb[2];
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether every sampled pixel, corners and centre, is within kTolerance of
// the colour.
::testing::AssertionResult Filled(const std::string& png, const Rgb& rgb) {
  Snapshot snapshot;
  if (::testing::AssertionResult read = ReadSnapshot(png, kViewWidth, kViewHeight, &snapshot); !read) return read;
  const std::array<std::array<int32_t, 2>, 5> points = {{{0, 0},
                                                        {kViewWidth - 1, 0},
                                                        {0, kViewHeight - 1},
                                                        {kViewWidth - 1, kViewHeight - 1},
                                                        {kViewWidth / 2, kViewHeight / 2}}};
  for (const auto& [x, y] : points) {
    if (::testing::AssertionResult near = PixelNear(snapshot, x, y, rgb); !near) return near << " in " << png;
  }
  return ::testing::AssertionSuccess();
}

TEST(SmallPicturePageTest, PicturesOfOnePixelAndOfOneRowFillTheirElementsOnBothEngines) {
  struct Picture {
    uint32_t uid;
    int32_t width;
    int32_t height;
    const char* colour;
    Rgb rgb;
  };
  const std::vector<std::pair<Engine, std::vector<Picture>>> lessons = {
      {{"0", 1001, "", {}}, {{2001, 1, 1, "red", {255, 0, 0}}, {2002, 3, 1, "blue", {0, 0, 255}}}},
      {{"2", 1002, "Cam", {}}, {{2001, 1, 1, "green", {0, 255, 1}}, {2002, 3, 1, "white", {255, 255, 255}}}},
  };
  std::vector<Engine> engines;
  for (const auto& [engine, pictures] : lessons) {
    engines.push_back(engine);
    for (const Picture& p : pictures) {
      engines.back().shown.push_back(
          {p.uid, {{"width", p.width}, {"height", p.height}, {"pattern", "solid"}, {"colour", p.colour}}});
    }
  }
  const std::filesystem::path dir = testing::TempDir() + "small-pictures-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const helper_test::ChildResult run = PlayLessons(engines, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [engine, pictures] : lessons) {
    for (const Picture& p : pictures) {
      EXPECT_TRUE(Filled(SnapshotPath(dir, engine, p.uid), p.rgb))
          << p.width << " x " << p.height << " on engine type " << engine.type;
    }
  }
  std::filesystem::remove_all(dir);
}

// What a pixel of luma `own` shows whose chroma is three parts `own` and
// one part `neighbour`: a pixel at the edge of its chroma sample, next to
// the neighbour's. BT.601 limited range.
Rgb EdgeRgb(picture::YuvColour own, picture::YuvColour neighbour) {
  auto channel = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); };
  const double y = 1.1643828125 * (own.y / 255.0 - 0.0625);
  const double u = (0.75 * own.u + 0.25 * neighbour.u) / 255.0 - 0.5;
  const double v = (0.75 * own.v + 0.25 * neighbour.v) / 255.0 - 0.5;
  return {channel(y + 1.59602734375 * v), channel(y - 0.39176171875 * u - 0.81296875 * v),
          channel(y + 2.017234375 * u)};
}

// Where a picture's pixel (x, y) shows in a view of the turned picture's
// size, for a turn clockwise by the degrees, then mirrored left to right.
std::array<int32_t, 2> OnScreen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rotation,
                                bool mirrored) {
  std::array<int32_t, 2> turned = {x, y};
  if (rotation == 90) turned = {height - 1 - y, x};
  if (rotation == 180) turned = {width - 1 - x, height - 1 - y};
  if (rotation == 270) turned = {y, width - 1 - x};
  const int32_t view_width = rotation % 180 ? height : width;
  if (mirrored) turned[0] = view_width - 1 - turned[0];
  return turned;
}

// A chroma sample colours its own two columns and its own two rows, also
// where a side is odd and the chroma plane has a sample for the pixel left
// over. Quadrants split at width / 2 and height / 2; with sides of 4n or
// 4n + 1 the split falls between two chroma samples, so the last column of
// red takes a quarter of green's chroma, and the first of green a quarter
// of red's, as at any even size. Each picture is drawn one to one, the
// local user's own camera's mirrored, as its preview shows it.
TEST(SmallPicturePageTest, OddSizedQuadrantsKeepTheirColoursUpToTheirEdgesOnBothEngines) {
  struct Case {
    uint32_t uid;
    int32_t width;
    int32_t height;
    int32_t rotation;
    bool preview;  // the local user's own, mirrored
  };
  const std::vector<std::pair<Engine, std::vector<Case>>> lessons = {
      {{"0", 1003, "", {}},
       {{3001, 641, 481, 0, false}, {3002, 641, 480, 0, false}, {3003, 33, 17, 90, false}, {1003, 641, 481, 90, true}}},
      {{"2", 1004, "Cam", {}},
       {{3001, 640, 481, 0, false}, {3002, 641, 481, 270, false}, {3003, 33, 17, 180, false}}},
  };
  // The view's size: the picture's, turned.
  auto turned = [](const Case& c) {
    return c.rotation % 180 ? std::array{c.height, c.width} : std::array{c.width, c.height};
  };
  std::vector<Engine> engines;
  for (const auto& [engine, cases] : lessons) {
    engines.push_back(engine);
    for (const Case& c : cases) {
      const auto [view_width, view_height] = turned(c);
      engines.back().shown.push_back(
          {c.uid,
           {{"width", c.width}, {"height", c.height}, {"pattern", "quadrants"}, {"rotation", c.rotation}},
           view_width,
           view_height,
           c.preview});
    }
  }
  const std::filesystem::path dir = testing::TempDir() + "odd-quadrants-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const helper_test::ChildResult run = PlayLessons(engines, dir);
  ASSERT_EQ(run.status, 0) << run.err;

  using picture::kBlue, picture::kGreen, picture::kRed;
  for (const auto& [engine, cases] : lessons) {
    for (const Case& c : cases) {
      const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) + " turned " +
                                std::to_string(c.rotation) + (c.preview ? " mirrored" : "") + " on engine type " +
                                engine.type;
      const auto [view_width, view_height] = turned(c);
      Snapshot snapshot;
      ASSERT_TRUE(ReadSnapshot(SnapshotPath(dir, engine, c.uid), view_width, view_height, &snapshot)) << where;
      const int32_t first_green = c.width / 2;
      const int32_t first_blue = c.height / 2;
      const struct {
        int32_t x, y;
        Rgb rgb;
        const char* what;
      } edges[] = {
          {first_green - 1, c.height / 4, EdgeRgb(kRed, kGreen), "the last column of red"},
          {first_green, c.height / 4, EdgeRgb(kGreen, kRed), "the first column of green"},
          {c.width / 4, first_blue - 1, EdgeRgb(kRed, kBlue), "the last row of red"},
          {c.width / 4, first_blue, EdgeRgb(kBlue, kRed), "the first row of blue"},
      };
      for (const auto& edge : edges) {
        const auto [x, y] = OnScreen(edge.x, edge.y, c.width, c.height, c.rotation, c.preview);
        EXPECT_TRUE(PixelNear(snapshot, x, y, edge.rgb)) << edge.what << ", " << where;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
