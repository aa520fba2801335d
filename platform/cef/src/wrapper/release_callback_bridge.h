/*
 * Declares the bridge that packs a CefV8ArrayBufferReleaseCallback into a
 * cef_v8array_buffer_release_callback_t for the library. ClientBridge holds the client, and the
 * constructor fills the struct's one function slot.
 */
#ifndef CEF_SRC_WRAPPER_RELEASE_CALLBACK_BRIDGE_H_
#define CEF_SRC_WRAPPER_RELEASE_CALLBACK_BRIDGE_H_

#include "include/cef_v8.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Render thread.
class ReleaseCallbackBridge final
    : public ClientBridge<ReleaseCallbackBridge,
                          cef_v8array_buffer_release_callback_t,
                          CefV8ArrayBufferReleaseCallback> {
 public:
  explicit ReleaseCallbackBridge(
      CefRefPtr<CefV8ArrayBufferReleaseCallback> callback);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_RELEASE_CALLBACK_BRIDGE_H_
