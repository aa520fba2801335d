/*
 * Keeps the process-wide stack of entered contexts and runs code in a context: Eval enters it,
 * evaluates into its global object, then exits again.
 */
#include "src/framework/v8_context.h"

#include <vector>

#include "src/framework/script_evaluator.h"

namespace cef_framework {
namespace {

std::vector<Ref<V8Context>>& EnteredStack() {
  // A single stack serves every context on the render thread. Each entry holds a reference, so an
  // entered context stays alive until it exits.
  static std::vector<Ref<V8Context>> stack;
  return stack;
}

}  // namespace

V8Context::V8Context(Ref<Browser> browser, Ref<Frame> frame)
    : browser_(std::move(browser)),
      frame_(std::move(frame)),
      global_(V8Value::NewObject({}, {})) {}

V8Context* V8Context::Current() {
  return EnteredStack().empty() ? nullptr : EnteredStack().back().get();
}

bool V8Context::Enter() {
  if (!valid_)
    return false;
  EnteredStack().push_back(Ref<V8Context>(this));
  return true;
}

bool V8Context::Exit() {
  if (Current() != this)
    return false;
  EnteredStack().pop_back();
  return true;
}

void V8Context::Invalidate() {
  // From now on Enter fails, so Eval reports the context as no longer valid.
  valid_ = false;
  global_->ClearProperties();
}

bool V8Context::Eval(const std::u16string& code, Ref<V8Value>& result,
                     Ref<V8Exception>& exception) {
  if (!valid_ || !Enter()) {
    exception = new V8Exception(u"Error: the context is no longer valid");
    return false;
  }
  std::u16string error;
  const bool ok = ScriptEvaluator::Evaluate(code, *global_, error);
  Exit();
  if (!ok) {
    exception = new V8Exception(error);
    return false;
  }
  result = V8Value::OfType(V8_VALUE_TYPE_UNDEFINED);
  return true;
}

}  // namespace cef_framework
