#include "TinyHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

namespace {

// ReadHead gives up once the buffered head is longer than this without its blank line. One more
// chunk may land first, so a head can reach this plus 1024 bytes.
constexpr size_t kLongestHead = 64 * 1024;

// Waits for the descriptor or the stop pipe; true when the descriptor is ready.
bool WaitReady(int fd, short events, int stop_fd, int timeout_ms) {
  // Nothing ever reads the stop pipe, so once its byte is written it stays readable and every
  // later wait returns false.
  pollfd entries[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    const int ready = poll(entries, 2, timeout_ms);
    // A signal interrupts poll without an answer, so it is retried; a timeout of -1 waits
    // indefinitely.
    if (ready < 0 && errno == EINTR) continue;
    // Stopping wins over readiness. A timeout or a poll error also gives false. POLLHUP or POLLERR
    // on the descriptor count as ready, so the following recv or send reports the failure.
    return ready > 0 && entries[1].revents == 0 && entries[0].revents != 0;
  }
}

}  // namespace

bool TinyHttpServer::Connection::Send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitReady(fd_, POLLOUT, stop_fd_, -1)) return false;
    // send may take only part of the buffer, so the loop resends the rest. MSG_NOSIGNAL turns a
    // closed peer into an error return instead of SIGPIPE.
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool TinyHttpServer::Connection::Pause(std::chrono::milliseconds time) {
  pollfd stop{stop_fd_, POLLIN, 0};
  // Only the stop pipe is polled, so poll returns 0 (true) when the time runs out and 1 (false)
  // once stopping. One hour is 3600000 ms, which fits the int.
  return poll(&stop, 1, static_cast<int>(time.count())) == 0;
}

bool TinyHttpServer::Connection::WaitForClientToClose() {
  char byte;
  for (;;) {
    if (!WaitReady(fd_, POLLIN, stop_fd_, -1)) return false;
    // Whatever the client still sends is read one byte at a time and dropped until end of stream.
    const ssize_t n = recv(fd_, &byte, 1, 0);
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) return true;  // reset: gone as well
  }
}

TinyHttpServer::Behaviour TinyHttpServer::Respond(std::string bytes) {
  // Send's result is ignored; Run closes the socket when the lambda returns.
  return [bytes = std::move(bytes)](Connection& connection) { connection.Send(bytes); };
}

TinyHttpServer::Behaviour TinyHttpServer::RespondByTarget(std::map<std::string, std::string> answers) {
  return [answers = std::move(answers)](Connection& connection) {
    // Requests needs "GET <target> " at the start of the head, so at most one entry matches. Other
    // methods and unknown targets fall through to the 404.
    for (const auto& [target, bytes] : answers) {
      if (connection.Requests(target)) {
        connection.Send(bytes);
        return;
      }
    }
    connection.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  };
}

TinyHttpServer::TinyHttpServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port zero lets bind pick a free port, which getsockname reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // Each call runs only if the ones before it succeeded. A throw here means no destructor runs, so
  // no join is tried on a thread that never started.
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listen_fd_, 16) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    throw std::runtime_error("test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last: Run reads listen_fd_ and the stop pipe, which must already be set.
  thread_ = std::thread([this] { Run(); });
}

TinyHttpServer::~TinyHttpServer() {
  // The byte ends Run's accept wait and any wait inside a behaviour. The join has to come before
  // the descriptors the thread polls are closed.
  const char stop = 's';
  (void)!write(stop_pipe_[1], &stop, 1);
  thread_.join();
  close(listen_fd_);
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

std::string TinyHttpServer::URL(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<std::string> TinyHttpServer::requests() const {
  // The server thread appends concurrently, so the list is copied under the lock.
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TinyHttpServer::Run() {
  while (WaitReady(listen_fd_, POLLIN, stop_pipe_[0], -1)) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string head;
    if (ReadHead(fd, &head)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The head is recorded before the behaviour runs, so a test sees it even while the
        // behaviour waits.
        requests_.push_back(head);
      }
      Connection connection(fd, stop_pipe_[0], head);
      behaviour_(connection);
    }
    // Connection never closes its descriptor; it is closed here, whether or not a head was read.
    close(fd);
  }
}

bool TinyHttpServer::ReadHead(int fd, std::string* head) {
  char chunk[1024];
  while (head->find("\r\n\r\n") == std::string::npos) {
    if (head->size() > kLongestHead || !WaitReady(fd, POLLIN, stop_pipe_[0], -1)) return false;
    const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    // Zero means the client closed before finishing its head. Any bytes after the blank line stay
    // in head.
    if (n <= 0) return false;
    head->append(chunk, static_cast<size_t>(n));
  }
  return true;
}
