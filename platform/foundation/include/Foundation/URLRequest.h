#ifndef FOUNDATION_URL_REQUEST_H_
#define FOUNDATION_URL_REQUEST_H_

#include <cstddef>
#include <string>

namespace ns {

// What to fetch and how long and how much to accept. A plain value.
struct URLRequest {
  static constexpr double kDefaultConnectTimeoutInterval = 10.0;
  static constexpr double kDefaultReadTimeoutInterval = 10.0;
  static constexpr size_t kDefaultMaximumBodyLength = 1 << 20;

  // "http://host[:port][/path][?query]"; nothing else is fetched, and a
  // redirect only to such a URL is followed.
  std::string URL;
  // Seconds allowed for each connection to be made, the host name's look-up
  // included.
  double connectTimeoutInterval = kDefaultConnectTimeoutInterval;
  // Seconds allowed, from the first connection on, for the request to go out
  // and the whole final response to come back, redirects included, so a
  // server that trickles bytes is cut off too.
  double readTimeoutInterval = kDefaultReadTimeoutInterval;
  // The longest body of the final response accepted; a longer one fails the
  // fetch. The bodies of redirects followed on the way are skipped, whatever
  // their size.
  size_t maximumBodyLength = kDefaultMaximumBodyLength;
};

}  // namespace ns

#endif
