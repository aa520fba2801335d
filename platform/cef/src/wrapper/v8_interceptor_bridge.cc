/*
 * Lets the library call a client CefV8Interceptor through a cef_v8interceptor_t with four slots:
 * get and set, each by name and by index. Each slot function turns a name into a CefString, or
 * passes an index on as an int. It then calls GetBy or SetBy, which call the client's matching
 * overload. GetBy hands the result back with a fresh reference, and both copy any non-empty thrown
 * message into the exception string.
 */
#include "src/wrapper/v8_interceptor_bridge.h"

#include "src/common/c_string.h"
#include "src/wrapper/v8_value_proxy.h"

namespace cef_wrapper {
namespace {

// |Key| is the property's name or index, as the interceptor takes it.
template <class Key>
int GetBy(cef_v8interceptor_t* self, const Key& key, cef_v8value_t* object,
          cef_v8value_t** retval, cef_string_t* exception) {
  // Stays null unless the client sets it; NewReference then passes null back through retval.
  CefRefPtr<CefV8Value> result;
  CefString thrown;
  const bool handled = V8InterceptorBridge::ClientOf(self)->Get(
      key, BorrowHandle<V8ValueProxy>(object), result, thrown);
  *retval = V8ValueProxy::NewReference(result);
  if (!thrown.empty())
    cef_common::SetOwned(exception, thrown.ToString16());
  return handled;
}

// Unlike GetBy there is no result to hand back; only the handled flag and any thrown message leave
// this function.
template <class Key>
int SetBy(cef_v8interceptor_t* self, const Key& key, cef_v8value_t* object,
          cef_v8value_t* value, cef_string_t* exception) {
  CefString thrown;
  const bool handled = V8InterceptorBridge::ClientOf(self)->Set(
      key, BorrowHandle<V8ValueProxy>(object), BorrowHandle<V8ValueProxy>(value),
      thrown);
  if (!thrown.empty())
    cef_common::SetOwned(exception, thrown.ToString16());
  return handled;
}

// Name keys become a CefString, so this instance of GetBy calls the client's by-name overload of
// Get.
int GetByName(cef_v8interceptor_t* self, const cef_string_t* name,
              cef_v8value_t* object, cef_v8value_t** retval,
              cef_string_t* exception) {
  return GetBy(self, CefString(cef_common::CopyOf(name)), object, retval, exception);
}

// Index keys pass through as int, so this instance of GetBy calls the client's by-index overload
// of Get.
int GetByIndex(cef_v8interceptor_t* self, int index, cef_v8value_t* object,
               cef_v8value_t** retval, cef_string_t* exception) {
  return GetBy(self, index, object, retval, exception);
}

int SetByName(cef_v8interceptor_t* self, const cef_string_t* name,
              cef_v8value_t* object, cef_v8value_t* value,
              cef_string_t* exception) {
  return SetBy(self, CefString(cef_common::CopyOf(name)), object, value, exception);
}

int SetByIndex(cef_v8interceptor_t* self, int index, cef_v8value_t* object,
               cef_v8value_t* value, cef_string_t* exception) {
  return SetBy(self, index, object, value, exception);
}

}  // namespace

// Binds all four slots, so the library can route both named and indexed property access to the
// client.
V8InterceptorBridge::V8InterceptorBridge(CefRefPtr<CefV8Interceptor> interceptor)
    : ClientBridge(std::move(interceptor)) {
  c().get_byname = &GetByName;
  c().get_byindex = &GetByIndex;
  c().set_byname = &SetByName;
  c().set_byindex = &SetByIndex;
}

}  // namespace cef_wrapper
