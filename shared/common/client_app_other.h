#ifndef SHARED_COMMON_CLIENT_APP_OTHER_H_
#define SHARED_COMMON_CLIENT_APP_OTHER_H_

#include "shared/common/client_app.h"

namespace client {

// The application of sub-processes that are not renderers: scheme
// registration only. Main thread.
class ClientAppOther : public ClientApp {
 public:
  ClientAppOther();

 private:
  IMPLEMENT_REFCOUNTING(ClientAppOther);
};

}  // namespace client

#endif  // SHARED_COMMON_CLIENT_APP_OTHER_H_
