#ifndef SHARED_COMMON_CLIENT_APP_H_
#define SHARED_COMMON_CLIENT_APP_H_

#include <vector>

#include "include/cef_app.h"

namespace client {

// The helper's application objects: registers the custom schemes of every
// sub-process. Lives on the process's main thread (framework callbacks).
class ClientApp : public CefApp {
 public:
  enum ProcessKind {
    BrowserProcess,
    RendererProcess,
    OtherProcess,
  };

  ClientApp();
  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;

  // Browser when the switch "type" is absent, renderer when it is exactly
  // "renderer", other for any other value (the empty one included).
  static ProcessKind GetProcessType(CefRefPtr<CefCommandLine> command_line);

 protected:
  // Handed to the scheme registration; it is not read.
  std::vector<CefString> custom_scheme_names_;

 private:
  static void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar,
                                    std::vector<CefString>& custom_schemes);

  void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) override;
};

}  // namespace client

#endif  // SHARED_COMMON_CLIENT_APP_H_
