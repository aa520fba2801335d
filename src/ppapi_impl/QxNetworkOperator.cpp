#include "QxNetworkOperator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "Foundation/Log.h"
#include "Foundation/StringEncoding.h"
#include "Foundation/URLConnection.h"
#include "QxConstConfig.h"

namespace {

constexpr const char* kHostEnvironmentVariable = "BRINDLE_IP_LOCATION_HOST";
constexpr const char* kHostConfigKey = "ipLocationHost";
constexpr const char* kPagePath = "/ip.jsp";
// The page is a line of text: a slow or chatty server is cut off rather
// than waited for.
constexpr double kConnectTimeoutSeconds = 5.0;
constexpr double kReadTimeoutSeconds = 5.0;
constexpr size_t kLongestBody = 4096;
constexpr size_t kLongestHost = 253 + 6;  // a DNS name and ":65535"
constexpr unsigned kHighestPort = 65535;

// A TCP port in decimal digits alone (from_chars takes no sign or blank
// into an unsigned): 1 to 65535, as 0 names none.
bool IsPort(const std::string& port) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  return error == std::errc() && end == port.data() + port.size() && number >= 1 && number <= kHighestPort;
}

// A name or address and an optional port, so the setting cannot reach
// another path, query or user.
bool IsPlainHost(const std::string& host) {
  if (host.empty() || host.size() > kLongestHost) return false;
  const size_t colon = host.find(':');
  const std::string name = host.substr(0, colon);
  const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-';
  });
  if (colon == std::string::npos) return nameOk;
  return nameOk && IsPort(host.substr(colon + 1));
}

}  // namespace

std::optional<std::string> QxNetworkOperator::ConfiguredHost(const QxConstConfig& config) {
  if (const char* fromEnvironment = std::getenv(kHostEnvironmentVariable); fromEnvironment && *fromEnvironment) {
    if (IsPlainHost(fromEnvironment)) return std::string(fromEnvironment);
    ns::Log("%s is not a host name (with an optional port); no operator look-up", kHostEnvironmentVariable);
    return std::nullopt;
  }
  const QxConstConfig::Rule rule{"a host name with an optional port", "nothing is looked up", [](const ns::Value& value) {
                                   return value.isString() && IsPlainHost(value.stringValue());
                                 }};
  const std::optional<ns::Value> host = config.Setting(kHostConfigKey, rule);
  return host ? std::optional<std::string>(host->stringValue()) : std::nullopt;
}

std::optional<std::string> QxNetworkOperator::Fetch(const std::string& host) {
  ns::URLRequest request;
  request.URL = "http://" + host + kPagePath;
  request.connectTimeoutInterval = kConnectTimeoutSeconds;
  request.readTimeoutInterval = kReadTimeoutSeconds;
  request.maximumBodyLength = kLongestBody;
  const std::optional<ns::Data> body = ns::URLConnection::sendSynchronousRequest(request);
  if (!body) {
    ns::Log("The network operator look-up at %s failed", host.c_str());
    return std::nullopt;
  }
  std::optional<std::string> text = ns::StringWithData(*body, ns::StringEncoding::GB18030_2000);
  if (!text) {
    ns::Log("The network operator page is not GB 18030 text");
    return std::nullopt;
  }
  text->erase(std::remove_if(text->begin(), text->end(), [](char c) { return c == '\r' || c == '\n'; }),
              text->end());
  return text;
}
