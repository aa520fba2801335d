/*
 * Declares the proxy that presents a library cef_scheme_registrar_t handle as a
 * CefSchemeRegistrar. Its one override registers a custom scheme through that handle.
 */
#ifndef CEF_SRC_WRAPPER_SCHEME_REGISTRAR_PROXY_H_
#define CEF_SRC_WRAPPER_SCHEME_REGISTRAR_PROXY_H_

#include "include/cef_scheme.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Main thread, during scheme registration only.
class SchemeRegistrarProxy final
    : public LibraryProxy<CefSchemeRegistrar, cef_scheme_registrar_t> {
 public:
  explicit SchemeRegistrarProxy(cef_scheme_registrar_t* handle)
      : LibraryProxy(handle) {}

  bool AddCustomScheme(const CefString& scheme_name, int options) override;

 private:
  IMPLEMENT_REFCOUNTING(SchemeRegistrarProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_SCHEME_REGISTRAR_PROXY_H_
