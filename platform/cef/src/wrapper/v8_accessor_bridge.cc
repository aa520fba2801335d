/*
 * Lets the library call a client CefV8Accessor through a cef_v8accessor_t whose get and set slots
 * forward to it. Names are turned into CefStrings with CopyOf, and objects are wrapped with
 * BorrowHandle as V8ValueProxy. A non-empty thrown message is written into the library's exception
 * string.
 */
#include "src/wrapper/v8_accessor_bridge.h"

#include "src/common/c_string.h"
#include "src/wrapper/v8_value_proxy.h"

namespace cef_wrapper {
namespace {

int Get(cef_v8accessor_t* self, const cef_string_t* name, cef_v8value_t* object,
        cef_v8value_t** retval, cef_string_t* exception) {
  CefRefPtr<CefV8Value> result;
  CefString thrown;
  // |result| stays null unless the client sets it. NewReference then passes null through retval,
  // or otherwise a handle with one added reference.
  const bool handled = V8AccessorBridge::ClientOf(self)->Get(
      CefString(cef_common::CopyOf(name)), BorrowHandle<V8ValueProxy>(object),
      result, thrown);
  *retval = V8ValueProxy::NewReference(result);
  // An empty message means nothing was thrown, so the exception slot is left as the library passed
  // it.
  if (!thrown.empty())
    cef_common::SetOwned(exception, thrown.ToString16());
  return handled;
}

int Set(cef_v8accessor_t* self, const cef_string_t* name, cef_v8value_t* object,
        cef_v8value_t* value, cef_string_t* exception) {
  CefString thrown;
  const bool handled = V8AccessorBridge::ClientOf(self)->Set(
      CefString(cef_common::CopyOf(name)), BorrowHandle<V8ValueProxy>(object),
      BorrowHandle<V8ValueProxy>(value), thrown);
  if (!thrown.empty())
    cef_common::SetOwned(exception, thrown.ToString16());
  return handled;
}

}  // namespace

V8AccessorBridge::V8AccessorBridge(CefRefPtr<CefV8Accessor> accessor)
    : ClientBridge(std::move(accessor)) {
  c().get = &Get;
  c().set = &Set;
}

}  // namespace cef_wrapper
