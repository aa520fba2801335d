#ifndef QX_NETWORK_OPERATOR_H_
#define QX_NETWORK_OPERATOR_H_

#include <optional>
#include <string>

#include "QxConstConfig.h"

// The user's network operator, as an IP-location web page names it: the
// page "/ip.jsp" of a host that is a setting, answering a short GB 18030
// text. Any thread.
class QxNetworkOperator {
 public:
  // The host ("name" or "name:port") from the environment variable
  // BRINDLE_IP_LOCATION_HOST, else from the host application's settings
  // (key "ipLocationHost"); nullopt when neither names one, or when the
  // named one is not a plain host (which is logged).
  static std::optional<std::string> ConfiguredHost(const QxConstConfig& config);

  // Fetches the page, within bounded time and size, and answers its text
  // without line breaks; nullopt when the fetch fails or the body is not
  // GB 18030. Blocks the calling thread.
  static std::optional<std::string> Fetch(const std::string& host);
};

#endif
