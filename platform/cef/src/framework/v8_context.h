#ifndef CEF_SRC_FRAMEWORK_V8_CONTEXT_H_
#define CEF_SRC_FRAMEWORK_V8_CONTEXT_H_

#include <string>

#include "src/framework/browser.h"
#include "src/framework/frame.h"
#include "src/framework/object.h"
#include "src/framework/v8_exception.h"
#include "src/framework/v8_value.h"

namespace cef_framework {

// A script context of one frame, with its global object. Contexts that are
// entered form a stack; the top one is current. Render thread.
class V8Context final : public Object {
 public:
  V8Context(Ref<Browser> browser, Ref<Frame> frame);

  // Null when no context is entered.
  static V8Context* Current();

  const Ref<Browser>& browser() const { return browser_; }
  const Ref<Frame>& frame() const { return frame_; }
  const Ref<V8Value>& global() const { return global_; }
  bool valid() const { return valid_; }

  bool Enter();
  // Fails unless this context is current.
  bool Exit();
  // The page let the context go: its global object loses its properties,
  // which frees the functions installed there.
  void Invalidate();
  bool Eval(const std::u16string& code, Ref<V8Value>& result,
            Ref<V8Exception>& exception);

 private:
  const Ref<Browser> browser_;
  const Ref<Frame> frame_;
  const Ref<V8Value> global_;
  bool valid_ = true;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_V8_CONTEXT_H_
