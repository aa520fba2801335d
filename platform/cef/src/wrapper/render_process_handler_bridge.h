/*
 * Declares the bridge that presents a CefRenderProcessHandler to the library as a
 * cef_render_process_handler_t. ClientBridge holds the client, and the constructor binds every C
 * slot.
 */
#ifndef CEF_SRC_WRAPPER_RENDER_PROCESS_HANDLER_BRIDGE_H_
#define CEF_SRC_WRAPPER_RENDER_PROCESS_HANDLER_BRIDGE_H_

#include "include/cef_render_process_handler.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Render thread.
class RenderProcessHandlerBridge final
    : public ClientBridge<RenderProcessHandlerBridge,
                          cef_render_process_handler_t,
                          CefRenderProcessHandler> {
 public:
  explicit RenderProcessHandlerBridge(CefRefPtr<CefRenderProcessHandler> handler);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_RENDER_PROCESS_HANDLER_BRIDGE_H_
