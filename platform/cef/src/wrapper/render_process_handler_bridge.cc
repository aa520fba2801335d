/*
 * Lets the library drive a client CefRenderProcessHandler through a cef_render_process_handler_t.
 * The constructor stores each free function below in its slot of the C struct. When the library
 * calls a slot, the function finds the client through ClientOf and forwards the call. Before
 * forwarding, it wraps each raw argument in the matching proxy with BorrowHandle rather than the
 * AdoptHandle used for library results. The only value sent back the other way is the load
 * handler, which LoadHandlerBridge::Wrap turns back into a C struct.
 */
#include "src/wrapper/render_process_handler_bridge.h"

#include "src/wrapper/browser_proxy.h"
#include "src/wrapper/dom_node_proxy.h"
#include "src/wrapper/frame_proxy.h"
#include "src/wrapper/list_value_proxy.h"
#include "src/wrapper/load_handler_bridge.h"
#include "src/wrapper/process_message_proxy.h"
#include "src/wrapper/v8_context_proxy.h"
#include "src/wrapper/v8_exception_proxy.h"
#include "src/wrapper/v8_stack_trace_proxy.h"

namespace cef_wrapper {
namespace {

using Self = cef_render_process_handler_t;

// Recovers the client from the C struct the library passes back as |self|; every callback below
// goes through it.
CefRenderProcessHandler* HandlerOf(Self* self) {
  return RenderProcessHandlerBridge::ClientOf(self);
}

void OnRenderThreadCreated(Self* self, cef_list_value_t* extra_info) {
  HandlerOf(self)->OnRenderThreadCreated(BorrowHandle<ListValueProxy>(extra_info));
}

void OnWebKitInitialized(Self* self) { HandlerOf(self)->OnWebKitInitialized(); }

void OnBrowserCreated(Self* self, cef_browser_t* browser) {
  HandlerOf(self)->OnBrowserCreated(BorrowHandle<BrowserProxy>(browser));
}

void OnBrowserDestroyed(Self* self, cef_browser_t* browser) {
  HandlerOf(self)->OnBrowserDestroyed(BorrowHandle<BrowserProxy>(browser));
}

// The client's CefLoadHandler cannot be given to the library directly, so it is wrapped in a
// LoadHandlerBridge C struct first.
cef_load_handler_t* GetLoadHandler(Self* self) {
  return LoadHandlerBridge::Wrap(HandlerOf(self)->GetLoadHandler());
}

void OnContextCreated(Self* self, cef_browser_t* browser, cef_frame_t* frame,
                      cef_v8context_t* context) {
  HandlerOf(self)->OnContextCreated(BorrowHandle<BrowserProxy>(browser),
                                    BorrowHandle<FrameProxy>(frame),
                                    BorrowHandle<V8ContextProxy>(context));
}

void OnContextReleased(Self* self, cef_browser_t* browser, cef_frame_t* frame,
                       cef_v8context_t* context) {
  HandlerOf(self)->OnContextReleased(BorrowHandle<BrowserProxy>(browser),
                                     BorrowHandle<FrameProxy>(frame),
                                     BorrowHandle<V8ContextProxy>(context));
}

// The exception and its stack trace arrive as separate handles, and each gets its own proxy, so
// the client sees all five objects the library reported.
void OnUncaughtException(Self* self, cef_browser_t* browser, cef_frame_t* frame,
                         cef_v8context_t* context, cef_v8exception_t* exception,
                         cef_v8stack_trace_t* stack_trace) {
  HandlerOf(self)->OnUncaughtException(BorrowHandle<BrowserProxy>(browser),
                                       BorrowHandle<FrameProxy>(frame),
                                       BorrowHandle<V8ContextProxy>(context),
                                       BorrowHandle<V8ExceptionProxy>(exception),
                                       BorrowHandle<V8StackTraceProxy>(stack_trace));
}

void OnFocusedNodeChanged(Self* self, cef_browser_t* browser, cef_frame_t* frame,
                          cef_domnode_t* node) {
  HandlerOf(self)->OnFocusedNodeChanged(BorrowHandle<BrowserProxy>(browser),
                                        BorrowHandle<FrameProxy>(frame),
                                        BorrowHandle<DomNodeProxy>(node));
}

// The client's bool becomes the int the C slot returns: 1 for handled, 0 for not.
int OnProcessMessageReceived(Self* self, cef_browser_t* browser,
                             cef_process_id_t source_process,
                             cef_process_message_t* message) {
  return HandlerOf(self)->OnProcessMessageReceived(
      BorrowHandle<BrowserProxy>(browser), source_process,
      BorrowHandle<ProcessMessageProxy>(message));
}

}  // namespace

// Binds all ten C slots to their forwarding functions, so any callback the library makes reaches
// the client once the bridge is built.
RenderProcessHandlerBridge::RenderProcessHandlerBridge(
    CefRefPtr<CefRenderProcessHandler> handler)
    : ClientBridge(std::move(handler)) {
  c().on_render_thread_created = &OnRenderThreadCreated;
  c().on_web_kit_initialized = &OnWebKitInitialized;
  c().on_browser_created = &OnBrowserCreated;
  c().on_browser_destroyed = &OnBrowserDestroyed;
  c().get_load_handler = &GetLoadHandler;
  c().on_context_created = &OnContextCreated;
  c().on_context_released = &OnContextReleased;
  c().on_uncaught_exception = &OnUncaughtException;
  c().on_focused_node_changed = &OnFocusedNodeChanged;
  c().on_process_message_received = &OnProcessMessageReceived;
}

}  // namespace cef_wrapper
