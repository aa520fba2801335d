#ifndef CEF_SRC_FRAMEWORK_SCHEME_REGISTRAR_H_
#define CEF_SRC_FRAMEWORK_SCHEME_REGISTRAR_H_

#include <set>
#include <string>

#include "src/framework/object.h"

namespace cef_framework {

// Collects the custom schemes of a process. Main thread.
class SchemeRegistrar final : public Object {
 public:
  // Names are lower-case ASCII letters, digits, '+', '-' and '.', starting
  // with a letter; each may be registered once.
  bool AddCustomScheme(const std::string& name, int options);

 private:
  std::set<std::string> schemes_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_SCHEME_REGISTRAR_H_
