/*
 * Carries the message of a script exception as UTF-16 text fixed at construction; V8Context::Eval
 * creates one when its code fails or the context is gone.
 */
#ifndef CEF_SRC_FRAMEWORK_V8_EXCEPTION_H_
#define CEF_SRC_FRAMEWORK_V8_EXCEPTION_H_

#include <string>

#include "src/framework/object.h"

namespace cef_framework {

// Render thread.
class V8Exception final : public Object {
 public:
  explicit V8Exception(std::u16string message) : message_(std::move(message)) {}

  const std::u16string& message() const { return message_; }

 private:
  const std::u16string message_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_V8_EXCEPTION_H_
