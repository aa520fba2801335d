// qxrtc-page playing a page with the Agora engine and sim steps: the
// transcript and the snapshot. A process of its own, apart from the
// in-process graphics of the other tests.

#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"

namespace {

using nlohmann::json;

// Allowed difference per colour channel: 252 still matches 255, 251 does not.
constexpr int kTolerance = 3;

// Whether the RGBA pixel at (x, y) is within kTolerance of the colour.
bool Near(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y, std::array<int, 3> colour) {
  // Row-major byte offset at four bytes a pixel; for width 320, (80, 60) starts at (60·320 + 80)·4
  // = 77120, and the size_t cast keeps the product from overflowing 32 bits.
  const uint8_t* pixel = rgba.data() + (size_t(y) * width + x) * 4;
  for (int i = 0; i < 3; ++i) {
    // The bytes are promoted to int, so the difference can go negative; only R, G and B are
    // compared, and alpha is ignored.
    if (std::abs(pixel[i] - colour[i]) > kTolerance) return false;
  }
  return true;
}

TEST(AgoraPageTest, AScenarioWithSimSteps) {
  // The process id keeps concurrent runs of this test from sharing a directory.
  const std::string dir = testing::TempDir() + "agora-page-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(dir);
  const std::string snapshot = dir + "remote.png";
  const json steps = json::parse(R"([
    {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
    {"post": "engine", "message": {"command": "joinChannel", "uId": 5, "cId": "room"}},
    {"sim": "remote_join", "uid": 3000000000, "width": 320, "height": 240, "rotation": 180},
    {"wait_for": {"page": {"notify": "remoteUserJoined", "uId": -1294967296, "streamMark": "", "mute": 0}}},
    {"post": "engine", "message": {"command": "previewRemote", "uid": 3000000000, "streamMark": ""}},
    {"embed": [["type", "application/x-rtc-video"], ["uid", "3000000000"], ["stream", ""]], "as": "remote"},
    {"view": "remote", "width": 320, "height": 240},
    {"wait_for": {"drawn": "remote"}},
    {"snapshot": "remote", "png": "SNAPSHOT"},
    {"sim": "engine_warning", "code": 104},
    {"sim": "connection", "state": "banned"},
    {"sim": "remote_leave", "uid": 3000000000},
    {"wait_for": {"page": {"notify": "error", "condition": "agoraOccurWarning", "errCode": 104,
                           "errDesc": "please look up the agora's document."}}},
    {"wait_for": {"page": {"notify": "connectionDidBanned"}}},
    {"wait_for": {"page": {"notify": "remoteUserLeaved", "uId": -1294967296, "streamMark": ""}}},
    {"remove": "remote"},
    {"remove": "engine"},
    {"shutdown": true}
  ])");
  std::string script_text = steps.dump();
  // dump() leaves the placeholder inside its quotes, so the path is spliced in as a JSON string; 8
  // is the length of "SNAPSHOT".
  script_text.replace(script_text.find("SNAPSHOT"), 8, snapshot);
  const std::string script = dir + "page.json";
  // The temporary stream is flushed and closed at the end of this statement, before the child
  // reads the script.
  std::ofstream(script) << script_text;

  const helper_test::ChildResult run =
      helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--plugin", QXRTC_PLUGIN_PATH, script});
  const std::string& out = run.out;
  // On failure the child's stdout and stderr are printed to show where the script stopped.
  ASSERT_EQ(run.status, 0) << out << run.err;

  std::vector<json> events;
  for (const json& line : run.Lines()) {
    if (line.is_object() && line.contains("page")) {
      // Each "page" entry is itself a JSON text; parsing without exceptions turns a malformed one
      // into a discarded value, which equals no expected event.
      const json event = json::parse(line["page"].get<std::string>(), nullptr, false);
      // Volume reports are dropped so the checks below see only the scenario's notifications.
      if (event.value("notify", "") != "volumesChanged") events.push_back(event);
    }
  }
  // Events compare as whole objects, so a match needs exactly these keys and values and none
  // extra.
  auto has = [&](const json& wanted) { return std::find(events.begin(), events.end(), wanted) != events.end(); };
  EXPECT_TRUE(has({{"notify", "didJoinChannel"}, {"uId", 5}})) << out;
  // The uid 3000000000 does not fit a signed 32-bit int; the page reports it wrapped, 3000000000 −
  // 4294967296 = −1294967296.
  EXPECT_TRUE(has({{"notify", "remoteUserJoined"}, {"uId", -1294967296}, {"streamMark", ""}, {"mute", 0}})) << out;
  EXPECT_TRUE(has({{"notify", "error"}, {"condition", "agoraOccurWarning"}, {"errCode", 104},
                   {"errDesc", "please look up the agora's document."}}));
  EXPECT_TRUE(has({{"notify", "connectionDidBanned"}}));
  EXPECT_TRUE(has({{"notify", "remoteUserLeaved"}, {"uId", -1294967296}, {"streamMark", ""}}));

  // Turned half round: white and blue over green and red.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, snapshot.c_str())) << "no snapshot";
  // The format is set after the header is read, so finish_read converts whatever the file holds
  // into 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means packed rows, top row first, which matches the indexing in Near.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  // Samples the centre of each quadrant; for a 320×240 image these are (80, 60), (240, 60), (80,
  // 180) and (240, 180).
  EXPECT_TRUE(Near(rgba, w, w / 4, h / 4, {255, 255, 255}));
  EXPECT_TRUE(Near(rgba, w, 3 * w / 4, h / 4, {0, 0, 255}));
  EXPECT_TRUE(Near(rgba, w, w / 4, 3 * h / 4, {0, 255, 1}));
  EXPECT_TRUE(Near(rgba, w, 3 * w / 4, 3 * h / 4, {255, 0, 0}));
  // Reached only when no ASSERT above has failed, so a failing run leaves its files behind.
  std::filesystem::remove_all(dir);
}

}  // namespace
