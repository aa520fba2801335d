/*
 * Makes TCP connections in which each socket wait is bounded by a steady-clock deadline. Connect
 * resolves the host, then tries each address with a non-blocking connect and waits until the
 * socket is writable. SendAll and Read poll before every send or recv, and retry on interruption
 * or would-block, until the deadline passes. The object owns the descriptor and closes it once.
 */
#include "DeadlineSocket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace ns {

namespace {

// The longest time-out handed to poll.
constexpr int kLongestWaitMs = 1000000;

// Milliseconds left, rounded up so a wait never ends just before the deadline.
int MillisecondsUntil(DeadlineSocket::Clock::time_point deadline) {
  const auto left = deadline - DeadlineSocket::Clock::now();
  if (left <= DeadlineSocket::Clock::duration::zero()) return 0;
  // Rounding up: 1.2 ms left waits 2 ms, a past deadline gives 0 so poll returns at once, and
  // anything over 1000 s is capped while Wait loops.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > kLongestWaitMs ? kLongestWaitMs : static_cast<int>(ms);
}

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

std::unique_ptr<addrinfo, AddressListDeleter> LookUp(const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  // A failed look-up gives no list, so Connect's loop runs zero times and answers nullopt.
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return nullptr;
  return std::unique_ptr<addrinfo, AddressListDeleter>(list);
}

}  // namespace

std::optional<DeadlineSocket> DeadlineSocket::Connect(const std::string& host, uint16_t port,
                                                      Clock::time_point deadline) {
  const auto addresses = LookUp(host, port);
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    // Non-blocking, so connect answers EINPROGRESS at once instead of blocking past the deadline.
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    // The candidate owns fd, so a failed try closes it when the iteration ends.
    DeadlineSocket candidate(fd);
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0) return candidate;
    // All addresses share one deadline: once it passes, the remaining tries wait almost not at
    // all.
    if (errno != EINPROGRESS || !candidate.Wait(POLLOUT, deadline)) continue;
    int error = 0;
    socklen_t length = sizeof(error);
    // Once writable, SO_ERROR holds the outcome of the non-blocking connect.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return candidate;
  }
  return std::nullopt;
}

// The moved-from object holds -1, so only one destructor closes the descriptor.
DeadlineSocket::DeadlineSocket(DeadlineSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DeadlineSocket::~DeadlineSocket() {
  if (fd_ >= 0) close(fd_);
}

bool DeadlineSocket::Wait(short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd_, events, 0};
    const int ready = poll(&entry, 1, MillisecondsUntil(deadline));
    if (ready > 0) return true;  // errors and hang-ups show in the call that follows
    // After EINTR, poll runs again with the time left recomputed.
    if (ready < 0 && errno != EINTR) return false;
    // One poll waits at most its own cap; the deadline decides.
    if (ready == 0 && Clock::now() >= deadline) return false;
  }
}

bool DeadlineSocket::SendAll(std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!Wait(POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL makes a closed peer answer EPIPE here instead of raising SIGPIPE.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    // A partial send drops what went out and waits for room for the rest.
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::optional<size_t> DeadlineSocket::Read(uint8_t* buffer, size_t capacity, Clock::time_point deadline) {
  for (;;) {
    if (!Wait(POLLIN, deadline)) return std::nullopt;
    const ssize_t received = recv(fd_, buffer, capacity, 0);
    // 0 means the peer closed and goes back to the caller; EAGAIN after a ready poll waits again.
    if (received >= 0) return static_cast<size_t>(received);
    if (errno != EINTR && errno != EAGAIN) return std::nullopt;
  }
}

}  // namespace ns
