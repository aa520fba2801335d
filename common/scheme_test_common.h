#ifndef COMMON_SCHEME_TEST_COMMON_H_
#define COMMON_SCHEME_TEST_COMMON_H_

#include <vector>

#include "include/cef_scheme.h"

namespace client::scheme_test {

// Registers the custom scheme "client" as a standard, CORS-enabled scheme.
// |custom_schemes| is not read. Main thread.
void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                           std::vector<CefString>& custom_schemes);

}  // namespace client::scheme_test

#endif  // COMMON_SCHEME_TEST_COMMON_H_
