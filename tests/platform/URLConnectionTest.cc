// Fetching over HTTP: bodies as sent or chunked, redirects, refusals,
// time-outs and the body cap, against servers the tests run on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "Foundation/URLConnection.h"
#include "TinyHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far above the time-outs the tests set, far below a hang.
constexpr auto kPromptly = 5s;
// Serves as both the connect and the read time-out, in seconds, and stays far under kPromptly.
constexpr double kShortTimeout = 0.2;

std::string Text(const std::optional<ns::Data>& data) { return data ? std::string(data->begin(), data->end()) : "<none>"; }

// Builds a request with both short time-outs; the body cap defaults to the library's own.
ns::URLRequest Request(std::string url, size_t maximum_body = ns::URLRequest::kDefaultMaximumBodyLength) {
  ns::URLRequest request;
  request.URL = std::move(url);
  request.connectTimeoutInterval = kShortTimeout;
  request.readTimeoutInterval = kShortTimeout;
  request.maximumBodyLength = maximum_body;
  return request;
}

// A TCP socket bound to a free loopback port; *address holds where.
void BindLoopback(int* fd, sockaddr_in* address) {
  *fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  *address = sockaddr_in{};
  // The port stays zero from the value-initialised address, so bind picks a free port, and
  // getsockname reads it back. ASSERT only leaves this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(*address);
  ASSERT_EQ(bind(*fd, reinterpret_cast<sockaddr*>(address), sizeof(*address)), 0);
  ASSERT_EQ(getsockname(*fd, reinterpret_cast<sockaddr*>(address), &length), 0);
}

// The port is kept in network byte order, hence ntohs.
std::string LoopbackURL(const sockaddr_in& address, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
}

TEST(URLConnectionTest, AnswersTheBodyOfASuccessfulResponse) {
  struct Case {
    const char* what;
    std::string response;
    std::string body;
    size_t maximum_body = 64;
  };
  // The cap is inclusive: 10 bytes pass a cap of 10. In "chunked" the 4-byte chunk is "d\r\nf", so
  // CR LF inside chunk data belongs to the body.
  const Case cases[] = {
      {"length given", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nline\r\n!", "line\r\n!"},
      {"read to the end", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nto the end\r\n", "to the end\r\n"},
      {"header names in any case, bytes past the length ignored",
       "HTTP/1.1 200 OK\r\ncontent-LENGTH:  3 \r\n\r\nabcdef", "abc"},
      {"empty", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", ""},
      {"exactly the largest allowed", "HTTP/1.1 200 OK\r\n\r\n0123456789", "0123456789", 10},
      {"no reason text", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\nd\r\nf\r\n0\r\n\r\n",
       "abcd\r\nf"},
      {"chunked, exactly the largest allowed",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n4\r\n6789\r\n0\r\n\r\n", "0123456789", 10},
      {"chunked, with a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-Checked: yes\r\n\r\n", "ok"},
  };
  for (const Case& c : cases) {
    // A fresh server for each case gives it its own port and request log.
    TinyHttpServer server(TinyHttpServer::Respond(c.response));
    EXPECT_EQ(Text(ns::URLConnection::sendSynchronousRequest(Request(server.URL("/ip.jsp"), c.maximum_body))), c.body)
        << c.what;
  }
}

TEST(URLConnectionTest, SendsAPlainGetForThePathAndQuery) {
  TinyHttpServer server(TinyHttpServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  // The fragment must not reach the server; a URL whose path is empty, such as "?b=2", must be
  // sent with "/" before the query.
  ASSERT_TRUE(ns::URLConnection::sendSynchronousRequest(Request(server.URL("/ip.jsp?a=1#part"))));
  ASSERT_TRUE(ns::URLConnection::sendSynchronousRequest(Request(server.URL("?b=2"))));
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  // rfind at position 0 is a starts-with test: the Host line must come right after the request
  // line.
  EXPECT_EQ(requests[0].rfind("GET /ip.jsp?a=1 HTTP/1.1" + host, 0), 0u) << requests[0];
  EXPECT_EQ(requests[1].rfind("GET /?b=2 HTTP/1.1" + host, 0), 0u) << requests[1];
}

TEST(URLConnectionTest, AnswersNothingForResponsesItDoesNotTake) {
  struct Case {
    const char* what;
    std::string response;
    size_t maximum_body = 64;
  };
  // Covers error statuses, every way of passing the cap, bad chunk framing, a status line that is
  // not HTTP, and the connection closing in each part of the response.
  const Case cases[] = {
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"},
      {"server error", "HTTP/1.1 500 Oops\r\n\r\n"},
      {"chunked over the cap",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n5\r\n6789A\r\n0\r\n\r\n", 10},
      {"chunked, cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012"},
      {"chunked, not hexadecimal", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
      {"not HTTP", "hello there\r\n\r\n"},
      {"bad status", "HTTP/1.1 2OO OK\r\n\r\n"},
      {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789A", 10},
      {"body over the cap", "HTTP/1.1 200 OK\r\n\r\n0123456789A", 10},
      {"much too much", "HTTP/1.1 200 OK\r\n\r\n" + std::string(1 << 20, 'x'), 1024},
      {"closed in the head", "HTTP/1.1 200 OK\r\nContent-Le"},
      {"closed after the status line", "HTTP/1.1 200 OK\r\n"},
      {"closed in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"},
      {"closed at once", ""},
  };
  for (const Case& c : cases) {
    TinyHttpServer server(TinyHttpServer::Respond(c.response));
    EXPECT_EQ(Text(ns::URLConnection::sendSynchronousRequest(Request(server.URL("/ip.jsp"), c.maximum_body))),
              "<none>")
        << c.what;
  }
}

TEST(URLConnectionTest, ServersThatStallAreCutOffAtTheReadTimeOut) {
  struct Case {
    const char* what;
    TinyHttpServer::Behaviour behaviour;
  };
  const Case cases[] = {
      {"never answers", [](TinyHttpServer::Connection& c) { c.WaitUntilStopped(); }},
      {"stops after the head",
       [](TinyHttpServer::Connection& c) {
         // Promises five body bytes and sends two.
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab");
         c.WaitUntilStopped();
       }},
      // Each byte comes well within the time-out; the whole never does.
      {"trickles",
       [](TinyHttpServer::Connection& c) {
         c.Send("HTTP/1.1 200 OK\r\n\r\n");
         // Keeps sending one byte every 20 ms, a tenth of kShortTimeout, until a send or pause
         // fails; the response has no length, so it never completes.
         while (c.Send("x") && c.Pause(20ms)) {
         }
       }},
  };
  for (const Case& c : cases) {
    TinyHttpServer server(c.behaviour);
    const auto start = Clock::now();
    // Each stall must fail and must fail before kPromptly, not hang.
    EXPECT_FALSE(ns::URLConnection::sendSynchronousRequest(Request(server.URL("/ip.jsp")))) << c.what;
    EXPECT_LT(Clock::now() - start, kPromptly) << c.what;
  }
}

// Every redirect carries a five-byte body and asks for the connection to close.
std::string Redirect(const std::string& code, const std::string& location) {
  return "HTTP/1.1 " + code + " Moved\r\nLocation: " + location + "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";
}

// A redirect to /final whose own body is far over a cap of kCap, sent as the head says.
std::string LongRedirect(const std::string& head) {
  // The head argument supplies the framing headers; callers append the body.
  return "HTTP/1.1 302 Found\r\nLocation: /final\r\n" + head + "\r\n";
}
constexpr size_t kCap = 4096;
// 9000 bytes, more than twice kCap.
const std::string kOverTheCap(9000, 'r');

// Sizes are hexadecimal; for 9000 bytes each half is 4500, sent as "1194", and a zero-size chunk
// ends the body.
std::string InTwoChunks(const std::string& body) {
  const size_t half = body.size() / 2;
  char sizes[2][32];
  std::snprintf(sizes[0], sizeof(sizes[0]), "%zx\r\n", half);
  std::snprintf(sizes[1], sizeof(sizes[1]), "%zx\r\n", body.size() - half);
  return sizes[0] + body.substr(0, half) + "\r\n" + sizes[1] + body.substr(half) + "\r\n0\r\n\r\n";
}

TEST(URLConnectionTest, FollowsUpToFiveRedirectsToTheFinalAnswer) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nhere";
  const std::string length = "Content-Length: " + std::to_string(kOverTheCap.size()) + "\r\n";
  struct Case {
    const char* what;
    std::map<std::string, std::string> answers;
    std::string body;
    size_t requests;
    size_t maximum_body = ns::URLRequest::kDefaultMaximumBodyLength;
  };
  // requests counts what the server saw. "five" needs 6 requests and succeeds; "six" stops after 6
  // without fetching /final, and a loop also stops at 6. The relative "b" is resolved against /a
  // to /b.
  const Case cases[] = {
      {"one, its own body left out", {{"/ip.jsp", Redirect("302", "/final")}, {"/final", ok}}, "here", 2},
      {"every redirecting status, a relative place",
       {{"/ip.jsp", Redirect("301", "/a")}, {"/a", Redirect("303", "b")}, {"/b", Redirect("307", "/c?x=1")},
        {"/c?x=1", Redirect("308", "/final")}, {"/final", ok}},
       "here", 5},
      {"five", {{"/ip.jsp", Redirect("302", "/1")}, {"/1", Redirect("302", "/2")}, {"/2", Redirect("302", "/3")},
                {"/3", Redirect("302", "/4")}, {"/4", Redirect("302", "/final")}, {"/final", ok}},
       "here", 6},
      {"six", {{"/ip.jsp", Redirect("302", "/1")}, {"/1", Redirect("302", "/2")}, {"/2", Redirect("302", "/3")},
               {"/3", Redirect("302", "/4")}, {"/4", Redirect("302", "/5")}, {"/5", Redirect("302", "/final")},
               {"/final", ok}},
       "<none>", 6},
      {"in a loop", {{"/ip.jsp", Redirect("302", "/ip.jsp")}}, "<none>", 6},
      {"to a page that is not there", {{"/ip.jsp", Redirect("302", "/gone")}}, "<none>", 2},
      {"without a place", {{"/ip.jsp", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"}}, "<none>", 1},
      {"to another scheme", {{"/ip.jsp", Redirect("302", "file:///etc/hostname")}}, "<none>", 1},
      {"to a secure page", {{"/ip.jsp", Redirect("302", "https://127.0.0.1:1/")}}, "<none>", 1},
      // The cap is the final answer's alone: a redirect's body is skipped.
      {"its own body over the cap, length given",
       {{"/ip.jsp", LongRedirect(length) + kOverTheCap}, {"/final", ok}}, "here", 2, kCap},
      {"its own body over the cap, length given, then closed",
       {{"/ip.jsp", LongRedirect(length + "Connection: close\r\n") + kOverTheCap}, {"/final", ok}}, "here", 2, kCap},
      {"its own body over the cap, chunked",
       {{"/ip.jsp", LongRedirect("Transfer-Encoding: chunked\r\n") + InTwoChunks(kOverTheCap)}, {"/final", ok}},
       "here", 2, kCap},
      {"its own body over the cap, to the close",
       {{"/ip.jsp", LongRedirect("Connection: close\r\n") + kOverTheCap}, {"/final", ok}}, "here", 2, kCap},
      {"to a final answer over the cap",
       {{"/ip.jsp", Redirect("302", "/final")}, {"/final", "HTTP/1.1 200 OK\r\n" + length + "\r\n" + kOverTheCap}},
       "<none>", 2, kCap},
  };
  for (const Case& c : cases) {
    // Answers each request by its target path, from the case's map.
    TinyHttpServer server(TinyHttpServer::RespondByTarget(c.answers));
    EXPECT_EQ(Text(ns::URLConnection::sendSynchronousRequest(Request(server.URL("/ip.jsp"), c.maximum_body))), c.body)
        << c.what;
    // Shows where the redirect chain stopped, not just whether it failed.
    EXPECT_EQ(server.requests().size(), c.requests) << c.what;
  }
}

TEST(URLConnectionTest, ANameThatDoesNotResolveFailsWithinTheConnectTimeOut) {
  // Under the reserved top-level name: no resolver answers it, and a
  // resolver that never answers at all is cut off by the limit.
  const auto start = Clock::now();
  // Names under .invalid are reserved and never resolve.
  EXPECT_FALSE(ns::URLConnection::sendSynchronousRequest(Request("http://brindle-look-up.invalid/ip.jsp")));
  EXPECT_LT(Clock::now() - start, kPromptly);
}

TEST(URLConnectionTest, AConnectionThatIsNeverAcceptedIsGivenUpAtTheConnectTimeOut) {
  // A listener whose queue holds one connection and that never accepts:
  // once one client waits in the queue, the next one's handshake gets no answer.
  int listener = -1;
  sockaddr_in address{};
  ASSERT_NO_FATAL_FAILURE(BindLoopback(&listener, &address));
  // A backlog of zero, and accept is never called.
  ASSERT_EQ(listen(listener, 0), 0);
  const int queued = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The socket is non-blocking, so connect returns at once while the handshake goes on; poll below
  // waits for it.
  connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  pollfd connected{queued, POLLOUT, 0};
  // POLLOUT shows the first client's handshake finished within 5000 ms, so it fills the queue.
  ASSERT_EQ(poll(&connected, 1, 5000), 1) << "the first client never got into the queue";

  const auto start = Clock::now();
  // The request is the second client, so its handshake goes unanswered until the connect time-out
  // ends it.
  EXPECT_FALSE(ns::URLConnection::sendSynchronousRequest(Request(LoopbackURL(address, "/ip.jsp"))));
  EXPECT_LT(Clock::now() - start, kPromptly);
  close(queued);
  close(listener);
}

TEST(URLConnectionTest, RefusedConnectionsAnswerNothing) {
  // A port that was just free: nothing listens there.
  int probe = -1;
  sockaddr_in address{};
  ASSERT_NO_FATAL_FAILURE(BindLoopback(&probe, &address));
  // Closing the bound socket that never listened leaves the port with no listener, so a connect is
  // refused.
  close(probe);
  EXPECT_FALSE(ns::URLConnection::sendSynchronousRequest(Request(LoopbackURL(address, "/"))));
}

TEST(URLConnectionTest, MalformedURLsFailWithoutConnecting) {
  TinyHttpServer server(TinyHttpServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const std::string port = std::to_string(server.port());
  // Covers a missing or unsupported scheme, an empty host, an empty, zero or out-of-range port,
  // text after the port, user info, spaces, an injected header, and broken IPv6 brackets.
  const std::string bad[] = {
      "",
      "127.0.0.1:" + port + "/",
      "https://127.0.0.1:" + port + "/",
      "ftp://127.0.0.1:" + port + "/",
      "http://",
      "http:///ip.jsp",
      "http://:" + port + "/",
      "http://127.0.0.1:/",
      "http://127.0.0.1:0/",
      "http://127.0.0.1:65536/",
      "http://127.0.0.1:" + port + "x/",
      "http://user@127.0.0.1:" + port + "/",
      "http://user:pw@127.0.0.1:" + port + "/",
      "http://127.0.0 .1:" + port + "/",
      "http://127.0.0.1:" + port + "/ip jsp",
      "http://127.0.0.1:" + port + "/ip.jsp\r\nX-Injected: 1",
      "http://[::1:" + port + "/",
      "http://[::1]x/",
      "http://[zz]:" + port + "/",
  };
  for (const std::string& url : bad) {
    EXPECT_FALSE(ns::URLConnection::sendSynchronousRequest(Request(url))) << url;
  }
  // The server takes connections in order: had any of the above connected,
  // it would show before this one.
  EXPECT_EQ(Text(ns::URLConnection::sendSynchronousRequest(Request("HTTP://127.0.0.1:" + port + "/"))), "ok");
  // A count of one proves no malformed URL reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
