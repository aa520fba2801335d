#include "Foundation/URLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "foundation_control.h"

namespace ns {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kOnlyScheme = "http";
constexpr long kMaximumRedirects = 5;
// Negative, NaN or absurd intervals count as none and as a day.
constexpr double kLongestInterval = 24 * 60 * 60;
// How long one wait for the network may last while no read deadline runs;
// libcurl's own time-outs (the connect limit) end it sooner.
constexpr int kLongestPollMs = 1000;

// What tests allow at most; negative: the request's own limits.
std::atomic<double> g_longest_wait{-1};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct URLDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using ParsedURL = std::unique_ptr<CURLU, URLDeleter>;

void InitializeOnce() {
  static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialized;
}

Clock::duration Interval(double seconds) {
  const double longest = g_longest_wait.load(std::memory_order_relaxed);
  if (longest >= 0 && !(seconds <= longest)) seconds = longest;
  const double bounded = seconds > 0 ? std::min(seconds, kLongestInterval) : 0;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

long Milliseconds(Clock::duration interval) {
  // libcurl reads 0 as "its own default": the shortest wait is 1 ms.
  return std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(interval).count()));
}

bool HasPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  const bool has = curl_url_get(url, part, &text, 0) == CURLUE_OK;
  curl_free(text);
  return has;
}

// Only "http://host[:port][/path][?query]": no other scheme, no user part,
// no guessing a scheme for text that names none.
ParsedURL Parse(const std::string& text) {
  ParsedURL url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
  char* scheme = nullptr;
  const bool http = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::string(scheme) == kOnlyScheme;
  curl_free(scheme);
  if (!http || HasPart(url.get(), CURLUPART_USER) || HasPart(url.get(), CURLUPART_PASSWORD)) return nullptr;
  return url;
}

// One fetch's body and read deadline, filled in by libcurl's callbacks.
struct Transfer {
  size_t maximumBodyLength;
  Clock::duration readInterval;
  std::optional<Clock::time_point> readDeadline;  // from the first connection on
  Data body;
  // Whether the last response's head came whole, to the empty line that
  // ends it: a response cut off in its head is no answer.
  bool headEnded = false;
};

size_t NoteHeadLine(char* bytes, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(bytes, size * count);
  if (line.rfind("HTTP/", 0) == 0) transfer.headEnded = false;  // a status line: a new head
  if (line == "\r\n" || line == "\n") transfer.headEnded = true;
  return size * count;
}

// Only the final response's body comes here: libcurl skips the bodies of
// the redirects it follows, so the cap is the final answer's alone. (Its
// own size limit would also judge each redirect by the length it declares.)
size_t TakeBody(char* bytes, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (length > transfer.maximumBodyLength - transfer.body.size()) return CURL_WRITEFUNC_ERROR;
  transfer.body.insert(transfer.body.end(), bytes, bytes + length);
  return length;
}

int StartReadDeadline(void* user, char*, char*, int, int) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  if (!transfer.readDeadline) transfer.readDeadline = Clock::now() + transfer.readInterval;
  return CURL_PREREQFUNC_OK;
}

bool Configure(CURL* easy, CURLU* url, const URLRequest& request, Transfer* transfer) {
  bool ok = curl_easy_setopt(easy, CURLOPT_CURLU, url) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kOnlyScheme) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kOnlyScheme) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaximumRedirects) == CURLE_OK;
  // Straight to the host, as before: no proxy from the environment.
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
  // Other threads of the process own the signals.
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // The host name's look-up is part of connecting.
  ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(Interval(request.connectTimeoutInterval))) ==
                 CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TakeBody) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, NoteHeadLine) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, StartReadDeadline) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer) == CURLE_OK;
  return ok;
}

int PollMilliseconds(const Transfer& transfer) {
  if (!transfer.readDeadline) return kLongestPollMs;
  const auto left = *transfer.readDeadline - Clock::now();
  return static_cast<int>(std::min<long>(kLongestPollMs, Milliseconds(left)));
}

// Runs the transfer until it ends or its read deadline passes; true when
// libcurl finished it without an error.
bool Perform(CURLM* multi, CURL* easy, const Transfer& transfer) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return false;
  int running = 1;
  bool ok = true;
  while (ok) {
    ok = curl_multi_perform(multi, &running) == CURLM_OK;
    if (!ok || running == 0) break;
    ok = !(transfer.readDeadline && Clock::now() >= *transfer.readDeadline) &&
         curl_multi_poll(multi, nullptr, 0, PollMilliseconds(transfer), nullptr) == CURLM_OK;
  }
  int left = 0;
  const CURLMsg* message = ok ? curl_multi_info_read(multi, &left) : nullptr;
  ok = message && message->msg == CURLMSG_DONE && message->data.result == CURLE_OK;
  curl_multi_remove_handle(multi, easy);
  return ok;
}

bool IsSuccessStatus(CURL* easy) {
  long status = 0;
  return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 200 && status <= 299;
}

}  // namespace

namespace control {
void SetLongestURLWait(std::optional<double> seconds) {
  g_longest_wait.store(seconds ? std::max(0.0, *seconds) : -1, std::memory_order_relaxed);
}
}  // namespace control

std::optional<Data> URLConnection::sendSynchronousRequest(const URLRequest& request) {
  InitializeOnce();
  const ParsedURL url = Parse(request.URL);
  const Easy easy(curl_easy_init());
  const Multi multi(curl_multi_init());
  if (!url || !easy || !multi) return std::nullopt;
  Transfer transfer{request.maximumBodyLength, Interval(request.readTimeoutInterval), std::nullopt, {}};
  if (!Configure(easy.get(), url.get(), request, &transfer)) return std::nullopt;
  if (!Perform(multi.get(), easy.get(), transfer) || !transfer.headEnded || !IsSuccessStatus(easy.get())) {
    return std::nullopt;
  }
  return std::move(transfer.body);
}

}  // namespace ns
