/*
 * Registers the "client" scheme as standard and CORS-enabled whenever a registrar is given.
 */
#include "common/scheme_test_common.h"

namespace client::scheme_test {
namespace {

const char kClientScheme[] = "client";
const int kClientSchemeOptions =
    CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_CORS_ENABLED;

}  // namespace

void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                           std::vector<CefString>& custom_schemes) {
  // A null registrar registers nothing; the custom_schemes list is left untouched.
  if (registrar)
    registrar->AddCustomScheme(kClientScheme, kClientSchemeOptions);
}

}  // namespace client::scheme_test
