#ifndef FOUNDATION_DEADLINE_SOCKET_H_
#define FOUNDATION_DEADLINE_SOCKET_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

// A TCP connection whose every wait ends at a deadline. Used by one thread
// at a time; closes on destruction.
class DeadlineSocket {
 public:
  using Clock = std::chrono::steady_clock;

  // Tries each address of the host in turn until one connects; nullopt when
  // none does by the deadline.
  static std::optional<DeadlineSocket> Connect(const std::string& host, uint16_t port, Clock::time_point deadline);

  DeadlineSocket(DeadlineSocket&& other) noexcept;
  DeadlineSocket& operator=(DeadlineSocket&&) = delete;
  DeadlineSocket(const DeadlineSocket&) = delete;
  DeadlineSocket& operator=(const DeadlineSocket&) = delete;
  ~DeadlineSocket();

  // False unless every byte went out by the deadline.
  bool SendAll(std::string_view bytes, Clock::time_point deadline);
  // Bytes read (at most capacity), 0 when the peer closed, nullopt on an
  // error or at the deadline.
  std::optional<size_t> Read(uint8_t* buffer, size_t capacity, Clock::time_point deadline);

 private:
  explicit DeadlineSocket(int fd) : fd_(fd) {}
  // Waits for the events; false on an error or at the deadline.
  bool Wait(short events, Clock::time_point deadline);

  int fd_;
};

}  // namespace ns

#endif
