/*
 * A frame that only carries its name, fixed when built, and is reference counted through Object.
 */
#ifndef CEF_SRC_FRAMEWORK_FRAME_H_
#define CEF_SRC_FRAMEWORK_FRAME_H_

#include <string>

#include "src/framework/object.h"

namespace cef_framework {

// Render thread.
class Frame final : public Object {
 public:
  explicit Frame(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

 private:
  const std::string name_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_FRAME_H_
