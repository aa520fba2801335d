/*
 * Declares the render-thread proxy that presents a library cef_v8context_t handle as a
 * CefV8Context. Its overrides cover browser and global lookup, entering and leaving the context,
 * comparison with another context, and script evaluation.
 */
#ifndef CEF_SRC_WRAPPER_V8_CONTEXT_PROXY_H_
#define CEF_SRC_WRAPPER_V8_CONTEXT_PROXY_H_

#include "include/cef_v8.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class V8ContextProxy final : public LibraryProxy<CefV8Context, cef_v8context_t> {
 public:
  explicit V8ContextProxy(cef_v8context_t* handle) : LibraryProxy(handle) {}

  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, const CefString& script_url, int start_line,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

 private:
  IMPLEMENT_REFCOUNTING(V8ContextProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_CONTEXT_PROXY_H_
