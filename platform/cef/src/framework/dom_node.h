/*
 * A document node that only records whether it is editable, fixed when built, and is reference
 * counted through Object.
 */
#ifndef CEF_SRC_FRAMEWORK_DOM_NODE_H_
#define CEF_SRC_FRAMEWORK_DOM_NODE_H_

#include "src/framework/object.h"

namespace cef_framework {

// Render thread.
class DomNode final : public Object {
 public:
  explicit DomNode(bool editable) : editable_(editable) {}

  bool editable() const { return editable_; }

 private:
  const bool editable_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_DOM_NODE_H_
