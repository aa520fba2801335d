#ifndef CEF_SRC_FRAMEWORK_COMMAND_LINE_H_
#define CEF_SRC_FRAMEWORK_COMMAND_LINE_H_

#include <map>
#include <optional>
#include <string>

#include "src/framework/object.h"

namespace cef_framework {

// "--name=value" and "--name" switches; everything after "--" is an
// argument. Main thread.
class CommandLine final : public Object {
 public:
  void InitFromArgv(int argc, const char* const* argv);
  bool HasSwitch(const std::string& name) const;
  // Empty when absent or without value.
  std::string SwitchValue(const std::string& name) const;

 private:
  std::map<std::string, std::string> switches_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_COMMAND_LINE_H_
