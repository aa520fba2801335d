#ifndef CEF_SRC_FRAMEWORK_RENDERER_SCRIPT_H_
#define CEF_SRC_FRAMEWORK_RENDERER_SCRIPT_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "include/capi/cef_boundary.h"
#include "src/framework/browser.h"
#include "src/framework/client_ref.h"
#include "src/framework/transcript.h"
#include "src/framework/v8_context.h"

namespace cef_framework {

// Plays what the pages of a renderer process do, as a JSON array of steps:
//   {"create_browser": ID}        {"destroy_browser": ID}
//   {"create_context": NAME, "browser": ID, "frame": FRAME}
//   {"release_context": NAME}     {"globals": CONTEXT}
//   {"call": FUNCTION, "args": [...], "context": NAME}
//   {"focus": "editable" | "plain" | null, "browser": ID}
//   {"deliver": MESSAGE, "args": [...], "browser": ID}
//   {"loading": true | false, "browser": ID, "can_go_back": B, "can_go_forward": B}
//   {"uncaught_exception": MESSAGE, "context": NAME}
//   {"exit": STATUS}
// "browser" defaults to 1 and a browser is created when first named;
// "context" defaults to the newest live context; "frame" to the context's
// name; "can_go_back" and "can_go_forward" to false. "loading" changes the
// browser's loading state: the framework asks the render-process handler
// for its load handler and, when it gets one, tells it. "uncaught_exception"
// is a script of the context throwing MESSAGE that nothing catches; the
// handler hears of it with the context entered. Render-process callbacks run in the framework's order: thread
// created, WebKit initialised, then the steps, then whatever is still
// alive is released (contexts newest first, then browsers). Render thread.
class RendererScript {
 public:
  explicit RendererScript(ClientRef<cef_render_process_handler_t> handler);

  // Runs |steps|; returns the process's exit status: the "exit" step's, 0
  // at the end, or kBadScriptStatus after writing the reason to stderr.
  int Run(const Json& steps);

  static constexpr int kBadScriptStatus = 2;

 private:
  struct NamedContext {
    std::string name;
    Ref<V8Context> context;
  };

  void RunStep(const Json& step);
  void Start();
  void Finish();

  Browser& EnsureBrowser(int id);
  void DestroyBrowser(int id);
  void CreateContext(const std::string& name, int browser_id,
                     const std::string& frame_name);
  void ReleaseContext(const std::string& name);
  V8Context& FindContext(const Json& step);
  // The name of the context FindContext finds.
  std::string ContextName(const Json& step) const;
  void Call(const std::string& function, const Json& args, const Json& step);
  void ListGlobals(const std::string& name);
  void Focus(const Json& node, int browser_id);
  void Deliver(const std::string& message_name, const Json& args, int browser_id);
  void ChangeLoadingState(const Json& step);
  void RaiseUncaughtException(const std::string& message, const Json& step);

  ClientRef<cef_render_process_handler_t> handler_;
  std::map<int, Ref<Browser>> browsers_;
  std::vector<NamedContext> contexts_;  // in creation order
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_RENDERER_SCRIPT_H_
