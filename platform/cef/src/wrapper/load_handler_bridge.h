/*
 * Declares the render-thread bridge that presents a client CefLoadHandler to the library as a
 * cef_load_handler_t.
 */
#ifndef CEF_SRC_WRAPPER_LOAD_HANDLER_BRIDGE_H_
#define CEF_SRC_WRAPPER_LOAD_HANDLER_BRIDGE_H_

#include "include/cef_load_handler.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Render thread.
class LoadHandlerBridge final
    : public ClientBridge<LoadHandlerBridge, cef_load_handler_t, CefLoadHandler> {
 public:
  // Keeps a reference to handler and installs the loading-state callback.
  explicit LoadHandlerBridge(CefRefPtr<CefLoadHandler> handler);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_LOAD_HANDLER_BRIDGE_H_
