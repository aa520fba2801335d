// The network-operator look-up: the IP-location page of the configured
// host, read once, bounded, and never holding up the engine element's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QxNetworkOperator.h"
#include "TinyHttpServer.h"
#include "ZeltFixture.h"
#include "foundation_control.h"

namespace {

using nlohmann::json;

constexpr const char* kHostVariable = "BRINDLE_IP_LOCATION_HOST";
// "北京市 联通" and "中国", "电信" in GB 18030, with line breaks.
constexpr const char* kBeijingUnicom = "\xb1\xb1\xbe\xa9\xca\xd0\x20\xc1\xaa\xcd\xa8\r\n";
constexpr const char* kChinaTelecomOnTwoLines = "\xd6\xd0\xb9\xfa\r\n\xb5\xe7\xd0\xc5\n";

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string HostOf(const TinyHttpServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

class ZeltOperatorTest : public ZeltFixture {
 protected:
  // After the last engine element (Restart runs TearDown too).
  ~ZeltOperatorTest() override {
    unsetenv(kHostVariable);
    ns::control::SetMainBundlePath(std::nullopt);
  }

  // The host application's settings file, for the next engine element.
  void WriteConstConfig(const json& config) {
    const std::filesystem::path app = std::filesystem::path(std::getenv("HOME")) / "Brindle.app";
    std::filesystem::create_directories(app / "Contents" / "Resources");
    std::ofstream(app / "Contents" / "Resources" / "ConstConfig.json") << config.dump();
    ns::control::SetMainBundlePath((app / "Contents" / "Frameworks" / "Brindle Helper.app").string());
  }
  // A statistics event now, and the operator it names.
  std::optional<std::string> OperatorNow() {
    adapter().onNotifyVideoStats();
    std::optional<std::string> text;
    for (const json& event : TakePage()) {
      if (event.value("notify", "") == "onNetworkStatsChanged") {
        text = event.contains("userOperator") ? std::optional<std::string>(event["userOperator"]) : std::nullopt;
      }
    }
    return text;
  }
  // Whether a log line from the first-th on begins so.
  bool Logged(const std::string& start, size_t first = 0) {
    const std::vector<std::string> lines = LogLines();
    return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
};

TEST_F(ZeltOperatorTest, TheOperatorIsTheConfiguredHostsPageWithoutLineBreaks) {
  struct Case {
    const char* name;
    std::string response;
    bool fromEnvironment;
    std::optional<std::string> text;
    const char* logged;  // when there is no text
  };
  const std::vector<Case> cases = {
      {"named by the environment", Ok(kBeijingUnicom), true, "北京市 联通", nullptr},
      {"named by the settings", Ok(kChinaTelecomOnTwoLines), false, "中国电信", nullptr},
      {"not GB 18030", Ok("\x81\x20"), true, std::nullopt, "The network operator page is not GB 18030 text"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true, std::nullopt,
       "The network operator look-up at"},
      {"too long", Ok(std::string(5000, 'a')), true, std::nullopt, "The network operator look-up at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TinyHttpServer server(TinyHttpServer::Respond(c.response));
    unsetenv(kHostVariable);
    if (c.fromEnvironment) {
      setenv(kHostVariable, HostOf(server).c_str(), 1);
      // The environment wins over the settings.
      WriteConstConfig({{"ipLocationHost", "127.0.0.1:1"}});
    } else {
      WriteConstConfig({{"ipLocationHost", HostOf(server)}});
    }
    const size_t logged = LogLines().size();
    Restart();
    if (c.text) {
      RunUntil([&] { return OperatorNow().has_value(); });
      EXPECT_EQ(OperatorNow(), c.text);
    } else {
      // A failed look-up ends with its log line and hands nothing over.
      RunUntil([&] { return Logged(c.logged, logged); });
      EXPECT_EQ(OperatorNow(), std::nullopt);
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rfind("GET /ip.jsp HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
  }
}

TEST_F(ZeltOperatorTest, WithoutAHostNothingIsLookedUp) {
  EXPECT_EQ(OperatorNow(), std::nullopt);
  EXPECT_FALSE(Logged("The network operator look-up"));
}

TEST_F(ZeltOperatorTest, ALookUpThatIsNeverAnsweredHoldsUpNothingAndEnds) {
  std::atomic<bool> given_up{false};
  TinyHttpServer server([&](TinyHttpServer::Connection& connection) {
    if (connection.WaitForClientToClose()) given_up = true;
  });
  setenv(kHostVariable, HostOf(server).c_str(), 1);
  Restart();
  RunUntil([&] { return server.requests().size() == 1; });
  host_->Remove(engine_id_);
  EXPECT_FALSE(zelt::control::EngineRunning()) << "the engine element went while the look-up waited";
  EXPECT_FALSE(given_up) << "the look-up was still waiting";
  RunUntil([&] { return given_up.load(); }, std::chrono::seconds(30));
  RunUntil([&] { return Logged("The network operator look-up at"); });
}

TEST_F(ZeltOperatorTest, TheHostSettingNamesAHostAndNothingElse) {
  struct Case {
    std::optional<std::string> environment;
    json config;
    std::optional<std::string> host;
  };
  const std::vector<Case> cases = {
      {std::nullopt, json::object(), std::nullopt},
      {std::nullopt, {{"ipLocationHost", "ip.example.com"}}, "ip.example.com"},
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:8080"}}, "127.0.0.1:8080"},
      {std::nullopt, {{"ipLocationHost", ""}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", 80}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", "evil.example/other?x="}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", "user@ip.example.com"}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", "ip.example.com:http"}}, std::nullopt},
      {"10.0.0.1:81", {{"ipLocationHost", "ip.example.com"}}, "10.0.0.1:81"},
      {"a host", {{"ipLocationHost", "ip.example.com"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.environment) {
      setenv(kHostVariable, c.environment->c_str(), 1);
    } else {
      unsetenv(kHostVariable);
    }
    EXPECT_EQ(QxNetworkOperator::ConfiguredHost(ns::Value(ns::Value::Json::parse(c.config.dump()))), c.host)
        << c.config << " " << c.environment.value_or("-");
  }
  unsetenv(kHostVariable);
  EXPECT_EQ(QxNetworkOperator::ConfiguredHost(std::nullopt), std::nullopt);
}

}  // namespace
