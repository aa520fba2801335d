// The statistics window: what the SDK's statistics reports leave for each
// "onNetworkStatsChanged" event, window by window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeRecvStream.h"
#include "TinyHttpServer.h"
#include "ZeltFixture.h"

namespace {

using nlohmann::json;

// A local or a remote video statistics report of the SDK.
struct Report {
  bool local;
  std::string stream;  // remote
  uint64_t bitrate;
  uint64_t fps;
  uint64_t lost;  // local: the running count
};
// Local reports leave the stream name empty; only their running loss count, bitrate and frame rate
// are used.
Report Local(uint64_t lost, uint64_t bitrate = 0, uint64_t fps = 0) { return {true, "", bitrate, fps, lost}; }
Report Remote(const std::string& stream, uint64_t bitrate, uint64_t fps) { return {false, stream, bitrate, fps, 0}; }

// The expected event of one window; the processor rates default to 0 because the case table never
// reports them.
json Stats(uint64_t sentBitrate, uint64_t sentFps, uint64_t lost, uint64_t recvBitrate, uint64_t recvFps,
           double appCpu = 0, double systemCpu = 0) {
  return {{"notify", "onNetworkStatsChanged"}, {"userSentBitrate", sentBitrate}, {"userSentFrameRate", sentFps},
          {"userSentPackLost", lost},          {"userRecvBitrate", recvBitrate}, {"userRecvFrameRate", recvFps},
          {"userCPUrate", appCpu},             {"systemCPUrate", systemCpu}};
}

struct Window {
  std::vector<Report> reports;
  json event;
};

class ZeltStatsTest : public ZeltFixture {
 protected:
  void Apply(const Report& report) {
    if (report.local) {
      adapter().onLocalVideoStats(kit(), ZeltLocalVideoStats(report.bitrate, report.fps, report.lost));
    } else {
      // Each remote report gets a fresh fake stream, so the table relies on the stream name alone
      // to match reports of one stream.
      adapter().onRemoteVideoStats(kit(), ZeltRemoteVideoStats(std::make_shared<FakeRecvStream>(7, report.stream, "Cam"),
                                                               report.bitrate, report.fps));
    }
  }
  // The window closes now: its event.
  json Close() {
    adapter().onNotifyVideoStats();
    const std::vector<json> page = TakePage();
    // Only the last posted item counts; with nothing posted the null json fails the comparison
    // with any Stats event.
    return page.empty() ? json() : page.back();
  }
};

TEST_F(ZeltStatsTest, EachWindowReportsWhatItsReportsLeft) {
  struct Case {
    const char* name;
    std::vector<Window> windows;
  };
  // Worked numbers: s1's 350 replaces its 300, giving 500 + 350 = 850 with the best rate 24; loss
  // is 20 - 14 = 6, with the last report's 200 and 15; after 30 drops to 10, the next count 14
  // gives 4.
  const std::vector<Case> cases = {
      {"no reports", {{{}, Stats(0, 0, 0, 0, 0)}}},
      {"receive bitrates add up per stream, the best frame rate counts",
       {{{Remote("s1", 300, 15), Remote("s2", 500, 24), Remote("s1", 350, 20)}, Stats(0, 0, 0, 850, 24)},
        {{}, Stats(0, 0, 0, 0, 0)}}},
      {"a stream without a name is skipped", {{{Remote("", 300, 15)}, Stats(0, 0, 0, 0, 0)}}},
      {"loss between the last two local reports; each window starts a new base",
       {{{Local(10, 180, 15), Local(14, 190, 14), Local(20, 200, 15)}, Stats(200, 15, 6, 0, 0)},
        {{Local(25)}, Stats(0, 0, 0, 0, 0)}}},
      {"no difference from a base of 0", {{{Local(0), Local(5)}, Stats(0, 0, 0, 0, 0)}}},
      {"a count that goes back is no loss and the new base",
       {{{Local(25), Local(10)}, Stats(0, 0, 0, 0, 0)}, {{Local(30), Local(10), Local(14)}, Stats(0, 0, 4, 0, 0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing first discards whatever the previous case or the fixture left in the window.
    Close();  // a fresh window
    for (const Window& window : c.windows) {
      for (const Report& report : window.reports) Apply(report);
      EXPECT_EQ(Close(), window.event);
    }
  }
  // The processor use of the last report, as the SDK gives it.
  adapter().onRtcStats(kit(), ZeltStats(2.5, 30.25));
  // The second report replaces the first rather than being averaged with it, so 3.5 and 21.0 are
  // expected.
  adapter().onRtcStats(kit(), ZeltStats(3.5, 21.0));
  EXPECT_EQ(Close(), Stats(0, 0, 0, 0, 0, 3.5, 21.0));
}

TEST_F(ZeltStatsTest, TheTimerSendsTheWindowWithTheOperatorOnceKnown) {
  const std::string body = "\xd6\xd0\xb9\xfa";  // "中国" in GB 18030
  TinyHttpServer server(TinyHttpServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n" + body));
  // The lookup host is set only around Restart(), so the restarted engine can see it and it does
  // not outlive this test.
  setenv("BRINDLE_IP_LOCATION_HOST", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  Restart();
  unsetenv("BRINDLE_IP_LOCATION_HOST");
  // Every five seconds, in a pass of the engine element's pump.
  std::optional<json> event;
  RunUntil(
      [&] {
        // Every item of each page is scanned and the latest statistics event is kept; other
        // notifications are dropped.
        for (const json& posted : TakePage()) {
          if (posted.value("notify", "") == "onNetworkStatsChanged") event = posted;
        }
        return event.has_value();
      },
      std::chrono::seconds(20));
  ASSERT_TRUE(event.has_value());
  // No reports were applied after the restart, so every rate is zero and only the operator from
  // the server's body is added.
  json expected = Stats(0, 0, 0, 0, 0);
  expected["userOperator"] = "中国";
  EXPECT_EQ(*event, expected);
}

}  // namespace
