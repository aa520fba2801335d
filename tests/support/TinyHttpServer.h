#ifndef TESTS_SUPPORT_TINY_HTTP_SERVER_H_
#define TESTS_SUPPORT_TINY_HTTP_SERVER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 for tests. Its own thread takes one
// connection at a time, reads the request head and lets the behaviour
// answer (or not). Stopping it (the destructor) ends any behaviour that
// waits.
class TinyHttpServer {
 public:
  // What a behaviour can do with its connection; on the server's thread.
  class Connection {
   public:
    Connection(int fd, int stop_fd, std::string head) : fd_(fd), stop_fd_(stop_fd), head_(std::move(head)) {}
    // The request's head, its empty line included.
    const std::string& head() const { return head_; }
    // Whether the request line asks for this target with GET.
    bool Requests(const std::string& target) const { return head_.rfind("GET " + target + " ", 0) == 0; }
    // False once the client has gone.
    bool Send(const std::string& bytes);
    // Waits until the server stops, or at most the given time; false when stopping.
    bool Pause(std::chrono::milliseconds time);
    void WaitUntilStopped() { Pause(std::chrono::hours(1)); }
    // Waits until the client closes its end (true) or the server stops.
    bool WaitForClientToClose();

   private:
    int fd_;
    int stop_fd_;
    std::string head_;
  };
  using Behaviour = std::function<void(Connection&)>;

  // Answers every request with these bytes, then closes.
  static Behaviour Respond(std::string bytes);
  // Answers each request target ("/ip.jsp") with its bytes, any other with
  // a 404, then closes.
  static Behaviour RespondByTarget(std::map<std::string, std::string> answers);

  explicit TinyHttpServer(Behaviour behaviour);
  ~TinyHttpServer();

  uint16_t port() const { return port_; }
  std::string URL(const std::string& target) const;
  // The request heads seen so far, in order.
  std::vector<std::string> requests() const;

 private:
  void Run();
  bool ReadHead(int fd, std::string* head);

  Behaviour behaviour_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;  // guarded by mutex_
  std::thread thread_;
};

#endif
