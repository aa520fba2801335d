/*
 * Declares the main-thread bridge that presents a client CefApp to the library as a cef_app_t.
 */
#ifndef CEF_SRC_WRAPPER_APP_BRIDGE_H_
#define CEF_SRC_WRAPPER_APP_BRIDGE_H_

#include "include/cef_app.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Main thread.
class AppBridge final : public ClientBridge<AppBridge, cef_app_t, CefApp> {
 public:
  explicit AppBridge(CefRefPtr<CefApp> app);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_APP_BRIDGE_H_
