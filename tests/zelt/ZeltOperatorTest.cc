// The network-operator look-up: the IP-location page of the configured
// host, read once, bounded, and never holding up the engine element's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "HostApplicationConfig.h"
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

// The look-up's own limits are five seconds each; in these tests no wait is
// longer than this, so a server that stalls is given up on quickly.
constexpr double kShortWait = 1.5;
// Under the reserved top-level name: no resolver answers it, and one that
// never answers at all is cut off by the connect limit.
constexpr const char* kUnresolvable = "brindle-look-up.invalid";

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body in two chunks, as a dynamic page is sent.
std::string Chunked(const std::string& body) {
  const size_t half = body.size() / 2;
  auto chunk = [](const std::string& part) {
    char size[32];
    std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
    return size + part + "\r\n";
  };
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(body.substr(0, half)) +
         chunk(body.substr(half)) + "0\r\n\r\n";
}

std::string Moved(const std::string& target) {
  return "HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

TinyHttpServer::Behaviour Respond(const std::string& bytes) { return TinyHttpServer::Respond(bytes); }

std::string HostOf(const TinyHttpServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

class ZeltOperatorTest : public ZeltFixture {
 protected:
  // After the last engine element (Restart runs TearDown too).
  ~ZeltOperatorTest() override {
    unsetenv(kHostVariable);
    ns::control::SetLongestURLWait(std::nullopt);
  }

  // The host application's settings file, for the next engine element.
  void WriteConstConfig(const json& config) {
    if (!host_application_) host_application_.emplace(std::getenv("HOME"));
    host_application_->Write(config.dump());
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

  // From the first settings file on.
  std::optional<HostApplicationConfig> host_application_;
};

TEST_F(ZeltOperatorTest, TheOperatorIsTheConfiguredHostsPageWithoutLineBreaks) {
  ns::control::SetLongestURLWait(kShortWait);
  struct Case {
    const char* name;
    TinyHttpServer::Behaviour server;
    bool fromEnvironment;
    std::optional<std::string> text;  // else the look-up fails
    size_t requests = 1;
    const char* host = nullptr;  // instead of the server's
    const char* logged = "The network operator look-up at";  // when the look-up fails
  };
  const std::vector<Case> cases = {
      {"named by the environment", Respond(Ok(kBeijingUnicom)), true, "北京市 联通"},
      {"named by the settings", Respond(Ok(kChinaTelecomOnTwoLines)), false, "中国电信"},
      {"chunked", Respond(Chunked(kChinaTelecomOnTwoLines)), true, "中国电信"},
      {"redirected", TinyHttpServer::RespondByTarget({{"/ip.jsp", Moved("/where/ip.jsp")},
                                                      {"/where/ip.jsp", Ok(kBeijingUnicom)}}),
       true, "北京市 联通", 2},
      {"redirected, with a body of the redirect's own over 4 KiB",
       TinyHttpServer::RespondByTarget(
           {{"/ip.jsp", "HTTP/1.1 302 Found\r\nLocation: /where/ip.jsp\r\nContent-Length: 9000\r\n\r\n" +
                            std::string(9000, 'm')},
            {"/where/ip.jsp", Ok(kBeijingUnicom)}}),
       true, "北京市 联通", 2},
      {"4,096 bytes", Respond(Ok(std::string(4096, 'a'))), true, std::string(4096, 'a')},
      {"4,097 bytes", Respond(Ok(std::string(4097, 'a'))), true, std::nullopt},
      {"4,097 bytes chunked", Respond(Chunked(std::string(4097, 'a'))), true, std::nullopt},
      {"not GB 18030", Respond(Ok("\x81\x20")), true, std::nullopt, 1, nullptr,
       "The network operator page is not GB 18030 text"},
      {"not found", Respond("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"), true, std::nullopt},
      {"never answers", [](TinyHttpServer::Connection& c) { c.WaitUntilStopped(); }, true, std::nullopt},
      // Each byte comes well within the limit; the whole page never does.
      {"trickles a byte a second",
       [](TinyHttpServer::Connection& c) {
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
         while (c.Send("a") && c.Pause(std::chrono::seconds(1))) {
         }
       },
       true, std::nullopt},
      {"a name that does not resolve", Respond(Ok(kBeijingUnicom)), true, std::nullopt, 0, kUnresolvable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TinyHttpServer server(c.server);
    const std::string host = c.host ? c.host : HostOf(server);
    unsetenv(kHostVariable);
    if (c.fromEnvironment) {
      setenv(kHostVariable, host.c_str(), 1);
      // The environment wins over the settings.
      WriteConstConfig({{"ipLocationHost", "127.0.0.1:1"}});
    } else {
      WriteConstConfig({{"ipLocationHost", host}});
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
    ASSERT_EQ(server.requests().size(), c.requests);
    if (c.requests > 0) {
      EXPECT_EQ(server.requests()[0].rfind("GET /ip.jsp HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
    }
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
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:1"}}, "127.0.0.1:1"},
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:65535"}}, "127.0.0.1:65535"},
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:0"}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:65536"}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:99999"}}, std::nullopt},
      {std::nullopt, {{"ipLocationHost", "127.0.0.1:"}}, std::nullopt},
      {"127.0.0.1:99999", {{"ipLocationHost", "ip.example.com"}}, std::nullopt},
      {"10.0.0.1:81", {{"ipLocationHost", "ip.example.com"}}, "10.0.0.1:81"},
      {"a host", {{"ipLocationHost", "ip.example.com"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.environment) {
      setenv(kHostVariable, c.environment->c_str(), 1);
    } else {
      unsetenv(kHostVariable);
    }
    EXPECT_EQ(QxNetworkOperator::ConfiguredHost(QxConstConfig(ns::Value(ns::Value::Json::parse(c.config.dump())))),
              c.host)
        << c.config << " " << c.environment.value_or("-");
  }
  unsetenv(kHostVariable);
  EXPECT_EQ(QxNetworkOperator::ConfiguredHost(QxConstConfig()), std::nullopt);
}

}  // namespace
