#include "shared/common/client_app.h"

namespace client {
namespace {

// Command-line switch that names a sub-process's type, and its value for
// renderer processes.
const char kProcessType[] = "type";
const char kRendererProcess[] = "renderer";

}  // namespace

ClientApp::ClientApp() = default;

ClientApp::ProcessKind ClientApp::GetProcessType(
    CefRefPtr<CefCommandLine> command_line) {
  if (!command_line || !command_line->HasSwitch(kProcessType))
    return BrowserProcess;
  const std::string process_type =
      command_line->GetSwitchValue(kProcessType).ToString();
  return process_type == kRendererProcess ? RendererProcess : OtherProcess;
}

void ClientApp::OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  RegisterCustomSchemes(registrar, custom_scheme_names_);
}

}  // namespace client
