/*
 * Declares a render-thread proxy for a library cef_v8stack_trace_t handle with no methods of its
 * own. With it, the stack trace passed to OnUncaughtException can reach the client as a
 * CefV8StackTrace.
 */
#ifndef CEF_SRC_WRAPPER_V8_STACK_TRACE_PROXY_H_
#define CEF_SRC_WRAPPER_V8_STACK_TRACE_PROXY_H_

#include "include/cef_v8.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class V8StackTraceProxy final
    : public LibraryProxy<CefV8StackTrace, cef_v8stack_trace_t> {
 public:
  explicit V8StackTraceProxy(cef_v8stack_trace_t* handle) : LibraryProxy(handle) {}

 private:
  IMPLEMENT_REFCOUNTING(V8StackTraceProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_STACK_TRACE_PROXY_H_
