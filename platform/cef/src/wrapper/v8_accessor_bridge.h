/*
 * Declares the bridge that presents a CefV8Accessor to the library as a cef_v8accessor_t.
 * ClientBridge holds the client, and the constructor binds the get and set slots.
 */
#ifndef CEF_SRC_WRAPPER_V8_ACCESSOR_BRIDGE_H_
#define CEF_SRC_WRAPPER_V8_ACCESSOR_BRIDGE_H_

#include "include/cef_v8.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Render thread.
class V8AccessorBridge final
    : public ClientBridge<V8AccessorBridge, cef_v8accessor_t, CefV8Accessor> {
 public:
  explicit V8AccessorBridge(CefRefPtr<CefV8Accessor> accessor);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_ACCESSOR_BRIDGE_H_
