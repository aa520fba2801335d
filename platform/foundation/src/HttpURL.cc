#include "HttpURL.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ns {

namespace {

constexpr std::string_view kScheme = "http://";

bool IsPrintableWithoutSpace(unsigned char c) { return c > 0x20 && c < 0x7F; }

bool StartsWithSchemeIgnoringCase(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  return std::equal(kScheme.begin(), kScheme.end(), text.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool IsHostNameCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

bool IsIPv6Character(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

bool AllOf(std::string_view text, bool (*accepts)(unsigned char)) {
  return std::all_of(text.begin(), text.end(), [accepts](char c) { return accepts(static_cast<unsigned char>(c)); });
}

std::optional<uint16_t> ParsePort(std::string_view digits) {
  // At most five digits, and from_chars must consume all of them. "8080" gives 8080, while "0",
  // "65536", "80x" and "+80" fail; "00080" is accepted as 80.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

struct Authority {
  std::string_view host;
  bool bracketed = false;
  uint16_t port = HttpURL::kDefaultPort;
};

// host[:port] or [IPv6 address][:port]; no user part.
std::optional<Authority> ParseAuthority(std::string_view authority) {
  Authority parsed;
  std::string_view rest;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The host is what lies between the brackets, so "[::1]:8080" gives host "::1" and rest
    // ":8080".
    parsed.host = authority.substr(1, close - 1);
    parsed.bracketed = true;
    rest = authority.substr(close + 1);
  } else {
    const size_t colon = authority.find(':');
    parsed.host = authority.substr(0, colon);
    // rest keeps the colon so the check below treats both forms alike; without a colon it stays
    // empty and port 80 holds.
    if (colon != std::string_view::npos) rest = authority.substr(colon);
  }
  if (parsed.host.empty() || !AllOf(parsed.host, parsed.bracketed ? IsIPv6Character : IsHostNameCharacter)) {
    return std::nullopt;
  }
  if (!rest.empty()) {
    // After ']' only a colon may follow, so "[::1]x" fails here. For a name, "a:b:c" reaches
    // ParsePort as "b:c" and fails there.
    if (rest.front() != ':') return std::nullopt;
    const std::optional<uint16_t> port = ParsePort(rest.substr(1));
    if (!port) return std::nullopt;
    parsed.port = *port;
  }
  return parsed;
}

}  // namespace

std::optional<HttpURL> HttpURL::Parse(std::string_view text) {
  if (!AllOf(text, IsPrintableWithoutSpace) || !StartsWithSchemeIgnoringCase(text)) return std::nullopt;
  text.remove_prefix(kScheme.size());
  text = text.substr(0, text.find('#'));

  const size_t authority_end = text.find_first_of("/?");
  std::string target(authority_end == std::string_view::npos ? std::string_view("/") : text.substr(authority_end));
  if (target.front() == '?') target.insert(target.begin(), '/');

  const std::optional<Authority> authority = ParseAuthority(text.substr(0, authority_end));
  if (!authority) return std::nullopt;
  return HttpURL(std::string(authority->host), authority->bracketed, authority->port, std::move(target));
}

std::string HttpURL::hostHeader() const {
  std::string header = bracketed_ ? "[" + host_ + "]" : host_;
  if (port_ != kDefaultPort) header += ":" + std::to_string(port_);
  return header;
}

}  // namespace ns
