/*
 * Declares the bridge that presents a CefV8Interceptor to the library as a cef_v8interceptor_t.
 * ClientBridge holds the client, and the constructor binds the four get and set slots.
 */
#ifndef CEF_SRC_WRAPPER_V8_INTERCEPTOR_BRIDGE_H_
#define CEF_SRC_WRAPPER_V8_INTERCEPTOR_BRIDGE_H_

#include "include/cef_v8.h"
#include "src/wrapper/client_bridge.h"

namespace cef_wrapper {

// Render thread.
class V8InterceptorBridge final
    : public ClientBridge<V8InterceptorBridge, cef_v8interceptor_t,
                          CefV8Interceptor> {
 public:
  explicit V8InterceptorBridge(CefRefPtr<CefV8Interceptor> interceptor);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_INTERCEPTOR_BRIDGE_H_
