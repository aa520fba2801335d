/*
 * Plays a JSON array of steps against a client's render process handler, keeping browsers by id
 * and named script contexts in creation order, and writing results to the transcript. Run calls
 * Start to report thread and engine start-up, plays each step through RunStep, which picks the
 * action by the first key it recognizes, then calls Finish to release what is left. An "exit" step
 * ends the run with its status; a bad step stops it with kBadScriptStatus and a message on stderr.
 * Without a handler the steps still change state and write transcript lines, but no callback is
 * made.
 */
#include "src/framework/renderer_script.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "src/common/utf_convert.h"
#include "src/framework/dom_node.h"
#include "src/framework/list_value.h"
#include "src/framework/process_message.h"
#include "src/framework/v8_stack_trace.h"
#include "src/framework/value_json.h"

namespace cef_framework {
namespace {

// Steps without a "browser" key act on browser 1.
constexpr int kDefaultBrowserId = 1;

// Thrown by an "exit" step to leave the step loop; it is not a std::exception, so Run tells it
// apart from a bad step.
struct ExitRequest {
  int status;
};

// A step that cannot be played.
class BadStep : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

int BrowserIdOf(const Json& step) {
  return step.value("browser", kDefaultBrowserId);
}

// The boolean under |key|; false when it is absent.
bool FlagOf(const Json& step, const char* key) {
  // An absent key reads as false; a present key that is not a boolean stops the script.
  if (!step.contains(key))
    return false;
  if (!step[key].is_boolean())
    throw BadStep(std::string("\"") + key + "\" must be true or false");
  return step[key].get<bool>();
}

// Lends the object to the client without giving it a reference, so the handle is only valid while
// this side holds the object.
template <class H, class T>
H* Handle(const Ref<T>& object) {
  return AsHandle<H>(object.get());
}

}  // namespace

RendererScript::RendererScript(ClientRef<cef_render_process_handler_t> handler)
    : handler_(std::move(handler)) {}

int RendererScript::Run(const Json& steps) {
  int status = 0;
  Start();
  size_t index = 0;
  // Finish runs after an exit or a bad step too, so the client is told of every release.
  try {
    if (!steps.is_array())
      throw BadStep("the script is not a JSON array of steps");
    for (; index < steps.size(); ++index)
      RunStep(steps[index]);
  } catch (const ExitRequest& exit) {
    status = exit.status;
  } catch (const std::exception& e) {
    // Steps are counted from 1: a failure in steps[2] is reported as step 3.
    std::cerr << "renderer script step " << index + 1 << ": " << e.what() << "\n";
    status = kBadScriptStatus;
  }
  Finish();
  return status;
}

// Keys are tested in this order, so a step holding several picks the first: {"create_browser": 2,
// "exit": 0} only creates browser 2.
void RendererScript::RunStep(const Json& step) {
  if (!step.is_object())
    throw BadStep("a step must be a JSON object");
  if (step.contains("create_browser")) {
    EnsureBrowser(step["create_browser"].get<int>());
  } else if (step.contains("destroy_browser")) {
    DestroyBrowser(step["destroy_browser"].get<int>());
  } else if (step.contains("create_context")) {
    const auto name = step["create_context"].get<std::string>();
    // The frame is named after the context unless the step gives "frame".
    CreateContext(name, BrowserIdOf(step), step.value("frame", name));
  } else if (step.contains("release_context")) {
    ReleaseContext(step["release_context"].get<std::string>());
  } else if (step.contains("call")) {
    Call(step["call"].get<std::string>(), step.value("args", Json::array()), step);
  } else if (step.contains("globals")) {
    ListGlobals(step["globals"].get<std::string>());
  } else if (step.contains("focus")) {
    Focus(step["focus"], BrowserIdOf(step));
  } else if (step.contains("deliver")) {
    Deliver(step["deliver"].get<std::string>(), step.value("args", Json::array()),
            BrowserIdOf(step));
  } else if (step.contains("loading")) {
    ChangeLoadingState(step);
  } else if (step.contains("uncaught_exception")) {
    RaiseUncaughtException(step["uncaught_exception"].get<std::string>(), step);
  } else if (step.contains("exit")) {
    throw ExitRequest{step["exit"].get<int>()};
  } else {
    throw BadStep("unknown step " + step.dump());
  }
}

void RendererScript::Start() {
  if (!handler_)
    return;
  // The extra info list is empty and only lent for the call.
  Ref<ListValue> extra_info(new ListValue);
  handler_.get()->on_render_thread_created(handler_.get(),
                                           Handle<cef_list_value_t>(extra_info));
  handler_.get()->on_web_kit_initialized(handler_.get());
}

void RendererScript::Finish() {
  // Contexts go newest first, before any browser is destroyed, so each release callback still
  // finds its browser.
  while (!contexts_.empty())
    ReleaseContext(contexts_.back().name);
  while (!browsers_.empty())
    DestroyBrowser(browsers_.begin()->first);
}

// Returns the existing browser with no callback, or makes it and reports it, so any step naming an
// unknown id creates that browser.
Browser& RendererScript::EnsureBrowser(int id) {
  auto it = browsers_.find(id);
  if (it != browsers_.end())
    return *it->second;
  Ref<Browser> browser(new Browser(id));
  browsers_[id] = browser;
  if (handler_)
    handler_.get()->on_browser_created(handler_.get(), Handle<cef_browser_t>(browser));
  return *browser;
}

void RendererScript::DestroyBrowser(int id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end())
    throw BadStep("no browser " + std::to_string(id));
  // Walks backwards because ReleaseContext erases from contexts_; entries below i keep their
  // positions.
  for (size_t i = contexts_.size(); i-- > 0;) {
    if (contexts_[i].context->browser()->id() == id)
      ReleaseContext(contexts_[i].name);
  }
  // The local reference keeps the browser alive through the destroyed callback after the map entry
  // is gone.
  Ref<Browser> browser = it->second;
  browsers_.erase(it);
  if (handler_)
    handler_.get()->on_browser_destroyed(handler_.get(), Handle<cef_browser_t>(browser));
}

void RendererScript::CreateContext(const std::string& name, int browser_id,
                                   const std::string& frame_name) {
  // Context names are unique; a second context under the same name stops the script.
  const bool taken = std::any_of(contexts_.begin(), contexts_.end(),
                                 [&name](const NamedContext& c) { return c.name == name; });
  if (taken)
    throw BadStep("context " + name + " exists already");
  // Takes its own reference to the browser held in browsers_, creating the browser first if
  // needed.
  Ref<Browser> browser(&EnsureBrowser(browser_id));
  Ref<V8Context> context(new V8Context(browser, Ref<Frame>(new Frame(frame_name))));
  contexts_.push_back(NamedContext{name, context});
  if (!handler_)
    return;
  // The new context is the current one while the page is told about it.
  context->Enter();
  handler_.get()->on_context_created(handler_.get(), Handle<cef_browser_t>(browser),
                                     Handle<cef_frame_t>(context->frame()),
                                     Handle<cef_v8context_t>(context));
  context->Exit();
}

void RendererScript::ReleaseContext(const std::string& name) {
  auto it = std::find_if(contexts_.begin(), contexts_.end(),
                         [&name](const NamedContext& c) { return c.name == name; });
  if (it == contexts_.end())
    throw BadStep("no context " + name);
  // The local reference keeps the context alive after it leaves the list.
  Ref<V8Context> context = it->context;
  contexts_.erase(it);
  if (handler_) {
    context->Enter();
    handler_.get()->on_context_released(
        handler_.get(), Handle<cef_browser_t>(context->browser()),
        Handle<cef_frame_t>(context->frame()), Handle<cef_v8context_t>(context));
    context->Exit();
  }
  // Invalidated only after the callback, so the handler can still use the context inside
  // on_context_released; afterwards cef_v8context_get_global returns null for it.
  context->Invalidate();
}

// A step without "context" acts on the newest context.
V8Context& RendererScript::FindContext(const Json& step) {
  if (contexts_.empty())
    throw BadStep("no live context");
  if (!step.contains("context"))
    return *contexts_.back().context;
  const auto name = step["context"].get<std::string>();
  auto it = std::find_if(contexts_.begin(), contexts_.end(),
                         [&name](const NamedContext& c) { return c.name == name; });
  if (it == contexts_.end())
    throw BadStep("no context " + name);
  return *it->context;
}

// Only called after FindContext succeeded, so contexts_ is not empty when the name is taken from
// the newest context.
std::string RendererScript::ContextName(const Json& step) const {
  return step.contains("context") ? step["context"].get<std::string>()
                                  : contexts_.back().name;
}

void RendererScript::Call(const std::string& function, const Json& args,
                          const Json& step) {
  if (!args.is_array())
    throw BadStep("\"args\" must be an array");
  // The step's "context" key selects the context, as in FindContext.
  Ref<V8Context> context(&FindContext(step));
  Json line{{"call", function}, {"args", args}};
  context->Enter();
  {
    std::vector<Ref<V8Value>> held;
    std::vector<V8Value*> argv;
    // held keeps each converted argument alive while argv lends the raw pointers to Call.
    for (const Json& arg : args) {
      held.push_back(ValueJson::FromJson(arg));
      argv.push_back(held.back().get());
    }
    Ref<V8Value> callee = context->global()->GetByKey(cef_common::Utf8ToUtf16(function));
    std::u16string thrown;
    Ref<V8Value> result;
    // The function runs with the global as its receiver; a missing name or a non-function yields a
    // TypeError text instead of a call.
    if (callee && callee->type() == V8_VALUE_TYPE_FUNCTION)
      result = callee->Call(context->global().get(), argv, thrown);
    else
      thrown = u"TypeError: " + cef_common::Utf8ToUtf16(function) + u" is not a function";
    // A null result is written as a throw with whatever text was caught, even an empty one.
    if (result) {
      line["type"] = ValueJson::TypeName(result->type());
      line["returned"] = ValueJson::ToJson(*result);
    } else {
      line["threw"] = cef_common::Utf16ToUtf8(thrown);
    }
  }
  context->Exit();
  Transcript::Write(line);
}

void RendererScript::ListGlobals(const std::string& name) {
  // Looks the context up by the given name, so an unknown name stops the script.
  V8Context& context = FindContext(Json{{"context", name}});
  Json names = Json::array();
  for (const auto& [key, property] : context.global()->properties())
    names.push_back(cef_common::Utf16ToUtf8(key));
  Transcript::Write(Json{{"globals", names}, {"context", name}});
}

void RendererScript::Focus(const Json& node, int browser_id) {
  // null means no focused node; "editable" and "plain" choose the node's editable flag.
  if (!node.is_null() && node != "editable" && node != "plain")
    throw BadStep("\"focus\" is \"editable\", \"plain\" or null");
  Browser& browser = EnsureBrowser(browser_id);
  Ref<DomNode> focused = node.is_null() ? nullptr : new DomNode(node == "editable");
  // Each focus step reports a fresh frame named "main".
  Ref<Frame> frame(new Frame("main"));
  if (handler_)
    handler_.get()->on_focused_node_changed(handler_.get(), AsHandle<cef_browser_t>(&browser),
                                            Handle<cef_frame_t>(frame),
                                            Handle<cef_domnode_t>(focused));
}

void RendererScript::Deliver(const std::string& message_name, const Json& args,
                             int browser_id) {
  Ref<ProcessMessage> message(new ProcessMessage(cef_common::Utf8ToUtf16(message_name)));
  // The arguments are checked before the browser is looked up, so bad arguments create no browser.
  if (!message->arguments()->FromJson(args))
    throw BadStep("message arguments are null, booleans, numbers or texts");
  Browser& browser = EnsureBrowser(browser_id);
  // Reported as sent from the browser process; without a handler the message reads as not handled.
  const bool handled =
      handler_ && handler_.get()->on_process_message_received(
                      handler_.get(), AsHandle<cef_browser_t>(&browser), PID_BROWSER,
                      Handle<cef_process_message_t>(message));
  Transcript::Write(Json{{"delivered", message_name}, {"handled", handled}});
}

void RendererScript::ChangeLoadingState(const Json& step) {
  const bool loading = FlagOf(step, "loading");
  const bool can_go_back = FlagOf(step, "can_go_back");
  const bool can_go_forward = FlagOf(step, "can_go_forward");
  const int browser_id = BrowserIdOf(step);
  Browser& browser = EnsureBrowser(browser_id);
  // Adopts the reference get_load_handler returns, so it is released when load_handler goes out of
  // scope.
  auto load_handler = ClientRef<cef_load_handler_t>::Adopt(
      handler_ ? handler_.get()->get_load_handler(handler_.get()) : nullptr);
  if (load_handler) {
    load_handler.get()->on_loading_state_change(
        load_handler.get(), AsHandle<cef_browser_t>(&browser), loading, can_go_back,
        can_go_forward);
  }
  // The transcript records whether a load handler existed, whether or not a callback was made.
  Transcript::Write(Json{{"loading", loading},
                         {"browser", browser_id},
                         {"load_handler", static_cast<bool>(load_handler)}});
}

void RendererScript::RaiseUncaughtException(const std::string& message,
                                            const Json& step) {
  // Fails the step before anything is created when no context matches.
  Ref<V8Context> context(&FindContext(step));
  const std::string context_name = ContextName(step);
  Ref<V8Exception> exception(new V8Exception(cef_common::Utf8ToUtf16(message)));
  // The stack trace passed to the handler is a new, empty one.
  Ref<V8StackTrace> stack_trace(new V8StackTrace);
  if (handler_) {
    context->Enter();
    handler_.get()->on_uncaught_exception(
        handler_.get(), Handle<cef_browser_t>(context->browser()),
        Handle<cef_frame_t>(context->frame()), Handle<cef_v8context_t>(context),
        Handle<cef_v8exception_t>(exception), Handle<cef_v8stack_trace_t>(stack_trace));
    context->Exit();
  }
  // The line is written even when no handler was told.
  Transcript::Write(Json{{"uncaught_exception", message}, {"context", context_name}});
}

}  // namespace cef_framework
