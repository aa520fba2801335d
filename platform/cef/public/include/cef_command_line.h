#ifndef CEF_INCLUDE_CEF_COMMAND_LINE_H_
#define CEF_INCLUDE_CEF_COMMAND_LINE_H_

#include "include/cef_base.h"

// A parsed command line: "--name=value" and "--name" switches.
class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  // Null only when the framework is not loaded.
  static CefRefPtr<CefCommandLine> CreateCommandLine();

  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  // Empty when the switch is absent or has no value.
  virtual CefString GetSwitchValue(const CefString& name) = 0;
};

#endif  // CEF_INCLUDE_CEF_COMMAND_LINE_H_
