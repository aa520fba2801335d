/*
 * Forwards CefCommandLine calls to the library, passing names as C string views and copying
 * results back into CefString.
 */
#include "src/wrapper/command_line_proxy.h"

#include "src/common/c_string.h"

namespace cef_wrapper {

void CommandLineProxy::InitFromArgv(int argc, const char* const* argv) {
  Cef()->cef_command_line_init_from_argv(handle(), argc, argv);
}

bool CommandLineProxy::HasSwitch(const CefString& name) {
  const cef_string_t c_name = cef_common::ViewOf(name.ToString16());
  return Cef()->cef_command_line_has_switch(handle(), &c_name) != 0;
}

CefString CommandLineProxy::GetSwitchValue(const CefString& name) {
  const cef_string_t c_name = cef_common::ViewOf(name.ToString16());
  // Starts empty so that the library can fill it; Take turns the filled C string into the returned
  // text.
  cef_string_t value{};
  Cef()->cef_command_line_get_switch_value(handle(), &c_name, &value);
  return CefString(cef_common::Take(&value));
}

}  // namespace cef_wrapper

// Null when no library is loaded or the library creates nothing; otherwise the proxy takes over
// the reference that the create call returns.
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  using cef_wrapper::Cef;
  if (!Cef())
    return nullptr;
  return cef_wrapper::AdoptHandle<cef_wrapper::CommandLineProxy>(
      Cef()->cef_command_line_create());
}
