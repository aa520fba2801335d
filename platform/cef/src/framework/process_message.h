/*
 * A named message whose argument list is created empty along with it and stays the same list
 * object; callers fill it through the shared reference, which can keep the list alive after the
 * message itself is gone.
 */
#ifndef CEF_SRC_FRAMEWORK_PROCESS_MESSAGE_H_
#define CEF_SRC_FRAMEWORK_PROCESS_MESSAGE_H_

#include <string>

#include "src/framework/list_value.h"
#include "src/framework/object.h"

namespace cef_framework {

// Render thread.
class ProcessMessage final : public Object {
 public:
  explicit ProcessMessage(std::u16string name)
      : name_(std::move(name)), arguments_(new ListValue) {}

  const std::u16string& name() const { return name_; }
  const Ref<ListValue>& arguments() const { return arguments_; }

 private:
  const std::u16string name_;
  const Ref<ListValue> arguments_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_PROCESS_MESSAGE_H_
