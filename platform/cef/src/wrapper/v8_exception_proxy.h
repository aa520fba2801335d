/*
 * Declares the render-thread proxy that presents a library cef_v8exception_t handle as a
 * CefV8Exception. Only the message is read through it.
 */
#ifndef CEF_SRC_WRAPPER_V8_EXCEPTION_PROXY_H_
#define CEF_SRC_WRAPPER_V8_EXCEPTION_PROXY_H_

#include "include/cef_v8.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class V8ExceptionProxy final
    : public LibraryProxy<CefV8Exception, cef_v8exception_t> {
 public:
  explicit V8ExceptionProxy(cef_v8exception_t* handle) : LibraryProxy(handle) {}

  CefString GetMessage() override;

 private:
  IMPLEMENT_REFCOUNTING(V8ExceptionProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_EXCEPTION_PROXY_H_
