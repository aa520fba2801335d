/*
 * Supplies ClientApp's custom scheme registration by handing the registrar straight to the
 * scheme_test registration.
 */
#include "common/scheme_test_common.h"
#include "shared/common/client_app.h"

namespace client {

// static
void ClientApp::RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                                      std::vector<CefString>& custom_schemes) {
  scheme_test::RegisterCustomSchemes(registrar, custom_schemes);
}

}  // namespace client
