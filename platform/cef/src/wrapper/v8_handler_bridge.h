/*
 * Declares the bridge that presents a CefV8Handler to the library as a cef_v8handler_t.
 * ClientBridge holds the client, and the constructor binds the execute slot.
 */
#ifndef CEF_SRC_WRAPPER_V8_HANDLER_BRIDGE_H_
#define CEF_SRC_WRAPPER_V8_HANDLER_BRIDGE_H_

#include "include/cef_v8.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Render thread.
class V8HandlerBridge final
    : public ClientBridge<V8HandlerBridge, cef_v8handler_t, CefV8Handler> {
 public:
  explicit V8HandlerBridge(CefRefPtr<CefV8Handler> handler);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_HANDLER_BRIDGE_H_
