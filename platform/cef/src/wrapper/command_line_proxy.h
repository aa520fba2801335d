/*
 * Declares the main-thread CefCommandLine proxy over a cef_command_line_t handle. It forwards argv
 * initialisation and switch lookups to the library.
 */
#ifndef CEF_SRC_WRAPPER_COMMAND_LINE_PROXY_H_
#define CEF_SRC_WRAPPER_COMMAND_LINE_PROXY_H_

#include "include/cef_command_line.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Main thread.
class CommandLineProxy final
    : public LibraryProxy<CefCommandLine, cef_command_line_t> {
 public:
  // Takes over the caller's reference to handle.
  explicit CommandLineProxy(cef_command_line_t* handle) : LibraryProxy(handle) {}

  void InitFromArgv(int argc, const char* const* argv) override;
  bool HasSwitch(const CefString& name) override;
  CefString GetSwitchValue(const CefString& name) override;

 private:
  // When the proxy's own count reaches zero, the base destructor releases the library handle.
  IMPLEMENT_REFCOUNTING(CommandLineProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_COMMAND_LINE_PROXY_H_
