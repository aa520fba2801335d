/*
 * Lets the library call a client CefV8Handler through a cef_v8handler_t whose execute slot
 * forwards to it. The argument array becomes a list of value proxies through BorrowAll, and the
 * result goes back with a fresh reference from NewReference. A non-empty thrown message is copied
 * into the exception string.
 */
#include "src/wrapper/v8_handler_bridge.h"

#include "src/common/c_string.h"
#include "src/wrapper/v8_value_proxy.h"

namespace cef_wrapper {
namespace {

int Execute(cef_v8handler_t* self, const cef_string_t* name,
            cef_v8value_t* object, size_t argc, cef_v8value_t* const* argv,
            cef_v8value_t** retval, cef_string_t* exception) {
  CefRefPtr<CefV8Value> result;
  CefString thrown;
  const bool handled = V8HandlerBridge::ClientOf(self)->Execute(
      CefString(cef_common::CopyOf(name)), BorrowHandle<V8ValueProxy>(object),
      V8ValueProxy::BorrowAll(argc, argv), result, thrown);
  *retval = V8ValueProxy::NewReference(result);
  if (!thrown.empty())
    cef_common::SetOwned(exception, thrown.ToString16());
  return handled;
}

}  // namespace

V8HandlerBridge::V8HandlerBridge(CefRefPtr<CefV8Handler> handler)
    : ClientBridge(std::move(handler)) {
  c().execute = &Execute;
}

}  // namespace cef_wrapper
