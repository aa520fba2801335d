/*
 * Parses the text of an HTTP/1.x response head into a status code and the two facts that decide
 * how the body is framed: whether a Transfer-Encoding header appears, and the Content-Length
 * value. Parse splits the text on CRLF and hands the first line to ParseStatusLine and each later
 * line to ParseHeader, stopping at the first line either rejects. Both write into the one object
 * being built.
 */
#include "HttpResponseHead.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ns {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kLongestLengthDigits = 18;  // far above any accepted body, far below overflow

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<HttpResponseHead> HttpResponseHead::Parse(std::string_view head) {
  HttpResponseHead parsed;
  // With no CRLF in the text, line_end is npos, substr takes the whole text as the status line and
  // the loop never runs. A text ending in CRLF leaves an empty last line, which ParseHeader
  // rejects for having no colon.
  size_t line_end = head.find(kLineEnd);
  if (!parsed.ParseStatusLine(head.substr(0, line_end))) return std::nullopt;
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + kLineEnd.size());
    line_end = head.find(kLineEnd);
    if (!parsed.ParseHeader(head.substr(0, line_end))) return std::nullopt;
  }
  return parsed;
}

// "HTTP/1.x DDD reason"
bool HttpResponseHead::ParseStatusLine(std::string_view line) {
  constexpr std::string_view kVersion = "HTTP/1.";
  // The size check guarantees that the five characters read below exist: "HTTP/1.1 200" is exactly
  // 12 long.
  if (line.substr(0, kVersion.size()) != kVersion || line.size() < kVersion.size() + 5) return false;
  line.remove_prefix(kVersion.size());
  if (line[0] != '0' && line[0] != '1') return false;
  if (line[1] != ' ') return false;
  const std::string_view code = line.substr(2, 3);
  if (!IsDigits(code) || (line.size() > 5 && line[5] != ' ')) return false;
  // For "HTTP/1.1 404 Not Found", line is "1 404 Not Found" after the prefix, code is "404",
  // line[5] is the space, and status_ becomes 4*100 + 0*10 + 4 = 404.
  status_ = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  return true;
}

bool HttpResponseHead::ParseHeader(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = TrimSpaces(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    has_transfer_encoding_ = true;
  } else if (EqualsIgnoringCase(name, "Content-Length")) {
    // At most 18 digits, so the value is below 10^18. Other header names fall through to true
    // without any check.
    if (!IsDigits(value) || value.size() > kLongestLengthDigits) return false;
    size_t length = 0;
    std::from_chars(value.data(), value.data() + value.size(), length);
    // A repeated Content-Length with the same value is accepted; a different value rejects the
    // whole head.
    if (content_length_ && *content_length_ != length) return false;
    content_length_ = length;
  }
  return true;
}

}  // namespace ns
