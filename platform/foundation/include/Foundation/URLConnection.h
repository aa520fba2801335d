#ifndef FOUNDATION_URL_CONNECTION_H_
#define FOUNDATION_URL_CONNECTION_H_

#include <optional>

#include "Foundation/Data.h"
#include "Foundation/URLRequest.h"

namespace ns {

// Fetches over HTTP with GET, following up to five redirects.
class URLConnection {
 public:
  // Blocks the calling thread (any thread) until the body has arrived or the
  // fetch failed. Answers the body (as sent, or chunked) of a final 2xx
  // response; nullopt for a malformed URL, a failed or timed-out look-up,
  // connection or read, any other final status, too many redirects, or a
  // body longer than allowed or cut short.
  static std::optional<Data> sendSynchronousRequest(const URLRequest& request);
};

}  // namespace ns

#endif
