#ifndef FOUNDATION_URL_CONNECTION_H_
#define FOUNDATION_URL_CONNECTION_H_

#include <optional>

#include "Foundation/Data.h"
#include "Foundation/URLRequest.h"

namespace ns {

// Fetches over HTTP/1.1 with GET.
class URLConnection {
 public:
  // Blocks the calling thread (any thread) until the body has arrived or the
  // fetch failed. Answers the body of a 2xx response; nullopt for a malformed
  // URL, a failed or timed-out connection or read, any other status, a body
  // longer than allowed or cut short, or a chunked response.
  static std::optional<Data> sendSynchronousRequest(const URLRequest& request);
};

}  // namespace ns

#endif
