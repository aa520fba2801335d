#ifndef CEF_INCLUDE_CEF_SCHEME_H_
#define CEF_INCLUDE_CEF_SCHEME_H_

#include "include/cef_base.h"

// Registers custom schemes; valid only during OnRegisterCustomSchemes.
class CefSchemeRegistrar : public virtual CefBaseRefCounted {
 public:
  // |options| is a combination of cef_scheme_options_t bits. Returns false
  // when the scheme is already registered or its name is not acceptable.
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;
};

#endif  // CEF_INCLUDE_CEF_SCHEME_H_
