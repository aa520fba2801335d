#ifndef CEF_SRC_FRAMEWORK_SCRIPT_EVALUATOR_H_
#define CEF_SRC_FRAMEWORK_SCRIPT_EVALUATOR_H_

#include <string>

#include "src/framework/v8_value.h"

namespace cef_framework {

// The engine's script language, kept to what pages here evaluate: a
// sequence of "var NAME = LITERAL;" statements, where a literal is a
// number, a double-quoted text without escapes, true, false or null. Each
// statement sets NAME on the global object.
class ScriptEvaluator {
 public:
  // False with a SyntaxError message for anything else.
  static bool Evaluate(const std::u16string& code, V8Value& global,
                       std::u16string& error);
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_SCRIPT_EVALUATOR_H_
