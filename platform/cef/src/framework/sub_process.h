#ifndef CEF_SRC_FRAMEWORK_SUB_PROCESS_H_
#define CEF_SRC_FRAMEWORK_SUB_PROCESS_H_

#include "include/capi/cef_boundary.h"

namespace cef_framework {

// Runs the process that the command line's "type" names:
// - none: the browser process, not a sub-process: returns -1 at once;
// - "renderer": registers the application's schemes, then plays the
//   renderer script named by "--renderer-script=PATH" (none: no pages);
// - any other: registers the application's schemes and returns 0.
// Every process writes {"process": TYPE, "app": BOOL,
// "render_process_handler": BOOL} first. Main thread.
class SubProcess {
 public:
  static int Execute(const cef_main_args_t& args, cef_app_t* app);
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_SUB_PROCESS_H_
