/*
 * Reads an exception's message from the library into a CefString built from the returned
 * cef_string_t.
 */
#include "src/wrapper/v8_exception_proxy.h"

#include "src/common/c_string.h"

namespace cef_wrapper {

CefString V8ExceptionProxy::GetMessage() {
  cef_string_t message{};
  Cef()->cef_v8exception_get_message(handle(), &message);
  return CefString(cef_common::Take(&message));
}

}  // namespace cef_wrapper
