/*
 * Declares the render-thread proxy that presents a library cef_process_message_t handle as a
 * CefProcessMessage. The constructor passes the raw handle to LibraryProxy, and the two overrides
 * call through that handle.
 */
#ifndef CEF_SRC_WRAPPER_PROCESS_MESSAGE_PROXY_H_
#define CEF_SRC_WRAPPER_PROCESS_MESSAGE_PROXY_H_

#include "include/cef_process_message.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class ProcessMessageProxy final
    : public LibraryProxy<CefProcessMessage, cef_process_message_t> {
 public:
  explicit ProcessMessageProxy(cef_process_message_t* handle)
      : LibraryProxy(handle) {}

  CefString GetName() override;
  CefRefPtr<CefListValue> GetArgumentList() override;

 private:
  IMPLEMENT_REFCOUNTING(ProcessMessageProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_PROCESS_MESSAGE_PROXY_H_
