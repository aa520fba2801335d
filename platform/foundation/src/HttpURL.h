#ifndef FOUNDATION_HTTP_URL_H_
#define FOUNDATION_HTTP_URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

// An "http://" URL taken apart for a request. A plain value.
class HttpURL {
 public:
  static constexpr uint16_t kDefaultPort = 80;

  // nullopt unless the text is http://host[:port][/path][?query][#fragment]
  // with a host name or IP address, a port of 1..65535, no user part, and
  // only printable ASCII without spaces anywhere.
  static std::optional<HttpURL> Parse(std::string_view text);

  // The host as a name look-up takes it (an IPv6 address without brackets).
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  // The request target: path and query, "/" at least; the fragment dropped.
  const std::string& target() const { return target_; }
  // The Host header's value.
  std::string hostHeader() const;

 private:
  HttpURL(std::string host, bool bracketed, uint16_t port, std::string target)
      : host_(std::move(host)), bracketed_(bracketed), port_(port), target_(std::move(target)) {}

  std::string host_;
  bool bracketed_;
  uint16_t port_;
  std::string target_;
};

}  // namespace ns

#endif
