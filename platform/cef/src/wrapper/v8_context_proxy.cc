/*
 * Forwards CefV8Context calls to the library through the wrapped handle. Objects the library
 * returns, such as the browser, the global object and Eval's value and exception, are wrapped with
 * AdoptHandle. GetCurrentContext builds a context proxy the same way.
 */
#include "src/wrapper/v8_context_proxy.h"

#include "src/common/c_string.h"
#include "src/wrapper/browser_proxy.h"
#include "src/wrapper/v8_exception_proxy.h"
#include "src/wrapper/v8_value_proxy.h"

namespace cef_wrapper {

CefRefPtr<CefBrowser> V8ContextProxy::GetBrowser() {
  return AdoptHandle<BrowserProxy>(Cef()->cef_v8context_get_browser(handle()));
}

CefRefPtr<CefV8Value> V8ContextProxy::GetGlobal() {
  return AdoptHandle<V8ValueProxy>(Cef()->cef_v8context_get_global(handle()));
}

bool V8ContextProxy::Enter() { return Cef()->cef_v8context_enter(handle()) != 0; }

bool V8ContextProxy::Exit() { return Cef()->cef_v8context_exit(handle()) != 0; }

bool V8ContextProxy::IsSame(CefRefPtr<CefV8Context> that) {
  // When HandleOf gives no handle for |that|, the answer is false without calling the library.
  cef_v8context_t* other = HandleOf(that);
  return other && Cef()->cef_v8context_is_same(handle(), other) != 0;
}

bool V8ContextProxy::Eval(const CefString& code, const CefString& script_url,
                          int start_line, CefRefPtr<CefV8Value>& retval,
                          CefRefPtr<CefV8Exception>& exception) {
  const cef_string_t c_code = cef_common::ViewOf(code.ToString16());
  const cef_string_t c_url = cef_common::ViewOf(script_url.ToString16());
  cef_v8value_t* c_retval = nullptr;
  cef_v8exception_t* c_exception = nullptr;
  const bool ok = Cef()->cef_v8context_eval(handle(), &c_code, &c_url,
                                            start_line, &c_retval,
                                            &c_exception) != 0;
  // Both outputs are overwritten on every call, whatever Eval returned, so anything the caller
  // left in them is dropped.
  retval = AdoptHandle<V8ValueProxy>(c_retval);
  exception = AdoptHandle<V8ExceptionProxy>(c_exception);
  return ok;
}

}  // namespace cef_wrapper

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  using cef_wrapper::Cef;
  // Gives null without calling through when Cef() is null.
  if (!Cef())
    return nullptr;
  return cef_wrapper::AdoptHandle<cef_wrapper::V8ContextProxy>(
      Cef()->cef_v8context_get_current());
}
