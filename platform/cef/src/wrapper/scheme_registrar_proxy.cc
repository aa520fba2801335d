/*
 * Forwards AddCustomScheme to the library, passing the scheme name as a UTF-16 view and turning
 * the int result into a bool where non-zero means true.
 */
#include "src/wrapper/scheme_registrar_proxy.h"

#include "src/common/c_string.h"

namespace cef_wrapper {

bool SchemeRegistrarProxy::AddCustomScheme(const CefString& scheme_name,
                                           int options) {
  const cef_string_t c_name = cef_common::ViewOf(scheme_name.ToString16());
  return Cef()->cef_scheme_registrar_add_custom_scheme(handle(), &c_name,
                                                       options) != 0;
}

}  // namespace cef_wrapper
