#include "Foundation/URLConnection.h"

#include <chrono>
#include <string>

#include "DeadlineSocket.h"
#include "HttpResponseHead.h"
#include "HttpURL.h"

namespace ns {

namespace {

using Clock = DeadlineSocket::Clock;

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr size_t kMaximumHeadLength = 16 * 1024;
constexpr size_t kReadChunk = 4096;

Clock::time_point DeadlineAfter(double seconds) {
  // Negative, NaN or absurd intervals count as none and as a day.
  constexpr double kLongest = 24 * 60 * 60;
  const double bounded = seconds > 0 ? (seconds < kLongest ? seconds : kLongest) : 0;
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

std::string RequestText(const HttpURL& url) {
  return "GET " + url.target() + " HTTP/1.1\r\nHost: " + url.hostHeader() +
         "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

// Reads until the head is complete. The bytes after it, already part of the
// body, stay in *received.
std::optional<HttpResponseHead> ReadHead(DeadlineSocket& socket, Clock::time_point deadline, std::string* received) {
  uint8_t chunk[kReadChunk];
  for (;;) {
    const size_t end = received->find(kHeadEnd);
    if (end != std::string::npos && end > kMaximumHeadLength) return std::nullopt;
    if (end != std::string::npos) {
      std::optional<HttpResponseHead> head = HttpResponseHead::Parse(std::string_view(*received).substr(0, end));
      received->erase(0, end + kHeadEnd.size());
      return head;
    }
    if (received->size() > kMaximumHeadLength) return std::nullopt;
    const std::optional<size_t> count = socket.Read(chunk, sizeof(chunk), deadline);
    if (!count || *count == 0) return std::nullopt;
    received->append(reinterpret_cast<const char*>(chunk), *count);
  }
}

// Reads the body as the head frames it, failing past the largest allowed.
std::optional<Data> ReadBody(DeadlineSocket& socket, const HttpResponseHead& head, size_t maximum,
                             Clock::time_point deadline, const std::string& already) {
  const std::optional<size_t> expected = head.contentLength();
  if (expected && *expected > maximum) return std::nullopt;
  Data body(already.begin(), already.end());
  uint8_t chunk[kReadChunk];
  for (;;) {
    if (expected && body.size() >= *expected) {
      body.resize(*expected);  // anything after the body is not ours to read
      return body;
    }
    if (body.size() > maximum) return std::nullopt;
    const std::optional<size_t> count = socket.Read(chunk, sizeof(chunk), deadline);
    if (!count) return std::nullopt;
    if (*count == 0) {
      if (expected) return std::nullopt;  // cut short
      return body;
    }
    body.insert(body.end(), chunk, chunk + *count);
  }
}

}  // namespace

std::optional<Data> URLConnection::sendSynchronousRequest(const URLRequest& request) {
  const std::optional<HttpURL> url = HttpURL::Parse(request.URL);
  if (!url) return std::nullopt;
  std::optional<DeadlineSocket> socket =
      DeadlineSocket::Connect(url->host(), url->port(), DeadlineAfter(request.connectTimeoutInterval));
  if (!socket) return std::nullopt;

  const Clock::time_point deadline = DeadlineAfter(request.readTimeoutInterval);
  if (!socket->SendAll(RequestText(*url), deadline)) return std::nullopt;
  std::string received;
  const std::optional<HttpResponseHead> head = ReadHead(*socket, deadline, &received);
  if (!head || !head->isSuccess() || head->hasTransferEncoding()) return std::nullopt;
  return ReadBody(*socket, *head, request.maximumBodyLength, deadline, received);
}

}  // namespace ns
