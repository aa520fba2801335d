// Network lines: the network test's results in order, the best lines
// reported to the page, the line the page chooses, and the transport.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ZeltFixture.h"

namespace {

using nlohmann::json;

constexpr uint32_t kLocal = 1001;
// A NaN compares false with every time; the third case shows its node sorted last.
constexpr float kNoTime = std::numeric_limits<float>::quiet_NaN();

struct Node {
  std::string server;
  uint32_t index;
  float rtt;
  bool current;
};

class ZeltNetworkTest : public ZeltFixture {
 protected:
  // With sameName, every node is named "n", so choosing "n" updates all of them and the SDK's
  // updates reveal the full sorted order.
  void Report(const std::vector<Node>& nodes, bool sameName = false) {
    for (const Node& node : nodes) {
      adapter().didNetworkTestGetServerName(kit(), sameName ? "n" : node.server, node.index, node.rtt, node.current);
    }
  }
  // The list keeps growing, so callers compare either the whole list after a restart or only its
  // new tail.
  std::vector<uint32_t> LineUpdates() { return zelt::control::State().networkNodeUpdates; }
};

TEST_F(ZeltNetworkTest, ResultsAreOrderedAndTheBestThreeLinesReported) {
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    std::vector<uint32_t> order;  // indexes, front first
    std::string event;
  };
  // First case traced: B is current, so it goes first; the rest go by round-trip time: E 5, then D
  // and C at 20 (the later index, D, first), then A 30. That gives 1,4,3,2,0, and only B, E and D
  // are reported.
  const std::vector<Case> cases = {
      {"current first, then by round-trip time, the later first among equals",
       {{"A", 0, 30, false}, {"B", 1, 10, true}, {"C", 2, 20, false}, {"D", 3, 20, false}, {"E", 4, 5, false}},
       {1, 4, 3, 2, 0},
       R"({"notify":"onGetNetworkLineResult","data":{"allLines":["B","E","D"],"curLine":"B"}})"},
      {"no current node",
       {{"X", 0, 15, false}, {"Y", 1, 15, false}, {"Z", 2, 8, false}},
       {2, 1, 0},
       R"({"notify":"onGetNetworkLineResult","data":{"allLines":["Z","Y","X"]}})"},
      {"two current nodes, the later first; a time that compares with nothing last",
       {{"P", 0, 10, false}, {"Q", 1, 50, true}, {"R", 2, kNoTime, false}, {"S", 3, 70, true}, {"T", 4, 5, false}},
       {3, 1, 4, 0, 2},
       R"({"notify":"onGetNetworkLineResult","data":{"allLines":["S","Q","T"],"curLine":"Q"}})"},
      {"no results", {}, {}, R"({"notify":"onGetNetworkLineResult","data":{"allLines":[]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restart before each half so that the updates start empty and equal the order exactly.
    Restart();
    Report(c.nodes);
    // Finishing the test is what posts the single onGetNetworkLineResult.
    adapter().rtcEngineDidNetworkTestFinished(kit());
    EXPECT_EQ(TakePageTexts(), std::vector<std::string>{c.event});
    // The whole list, beyond the three reported: one name for all, so that
    // choosing it walks every entry in order.
    Restart();
    Report(c.nodes, true);
    adapter().setNetworkLine("n");
    EXPECT_EQ(LineUpdates(), c.order);
  }
}

TEST_F(ZeltNetworkTest, TheJoinTestsTheNetworkOnceResultsAreHeldNoMore) {
  // An empty string means the nodes were accepted.
  ASSERT_EQ(zelt::control::SetNetworkNodes({{"zelt-a", 0, 30, false}, {"zelt-b", 1, 12.5f, true}}), "");
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
  WaitForPage("onGetNetworkLineResult");
  std::vector<std::string> results;
  for (const std::string& text : TakePageTexts()) {
    if (text.find("onGetNetworkLineResult") != std::string::npos) results.push_back(text);
  }
  EXPECT_EQ(results, std::vector<std::string>{
                         R"({"notify":"onGetNetworkLineResult","data":{"allLines":["zelt-b","zelt-a"],"curLine":"zelt-b"}})"});
  EXPECT_EQ(zelt::control::State().networkTestsStarted, 1);
  Post(engine_id_, {{"command", "leaveChannel"}});
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
  WaitForPage("didJoinChannel");
  // Flush so that any network test the second join starts is counted before the check.
  zelt::control::Flush();
  EXPECT_EQ(zelt::control::State().networkTestsStarted, 1);
}

TEST_F(ZeltNetworkTest, ThePageChoosesTheLineAndTheTransport) {
  // "a" is reported twice, at 5 and 7, so choosing it updates both in the reported order; "A"
  // shows that names match case-sensitively.
  Report({{"a", 5, 10, false}, {"b", 6, 20, false}, {"a", 7, 30, false}, {"c", 8, 40, false}});
  struct LineCase {
    const char* line;
    std::vector<uint32_t> updates;
  };
  for (const LineCase& c : std::vector<LineCase>{{"a", {5, 7}}, {"c", {8}}, {"zzz", {}}, {"", {}}, {"A", {}}}) {
    const std::vector<uint32_t> before = LineUpdates();
    Post(engine_id_, {{"command", "msg_w2n_network_line_set"}, {"curLine", c.line}});
    const std::vector<uint32_t> after = LineUpdates();
    // Only the updates added by this post are compared.
    EXPECT_EQ(std::vector<uint32_t>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end()), c.updates)
        << c.line;
  }

  // The SDK hears only of changes: 2 for TCP, 1 for the other transport.
  struct TransportCase {
    json type;
    int sdkType;
  };
  // Traced: UDP leaves 0 because nothing changed; TCP sets 2; TCP again stays 2; "tcp" is not
  // "TCP", so it sets 1; null stays 1.
  const std::vector<TransportCase> transports = {{"UDP", 0}, {"TCP", 2}, {"TCP", 2}, {"tcp", 1}, {nullptr, 1}};
  for (const TransportCase& c : transports) {
    Post(engine_id_, {{"command", "msg_w2n_network_protocol_set"}, {"type", c.type}});
    EXPECT_EQ(zelt::control::State().transportType, c.sdkType) << c.type;
  }
  // Called directly, 1 followed by 0 leaves the SDK's value at 1.
  adapter().setTransportType(1);
  adapter().setTransportType(0);
  EXPECT_EQ(zelt::control::State().transportType, 1);
}

}  // namespace
