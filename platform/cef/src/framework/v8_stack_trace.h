#ifndef CEF_SRC_FRAMEWORK_V8_STACK_TRACE_H_
#define CEF_SRC_FRAMEWORK_V8_STACK_TRACE_H_

#include "src/framework/object.h"

namespace cef_framework {

// Where an uncaught exception was thrown. The simulated page runs no real
// script, so the trace has no frames. Render thread.
class V8StackTrace final : public Object {};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_V8_STACK_TRACE_H_
