// The renderer side of the query router: gives every context the page
// functions that send queries to the browser process and receive answers.
//
//   id = cefQuery({request: TEXT, persistent: BOOL,
//                  onSuccess: function(response),
//                  onFailure: function(error_code, error_message)});
//   cefQueryCancel(id);
//
// Messages to the browser: "<query>Msg" [context id, request id, request,
// persistent] and "<cancel>Msg" [context id, request id]. Answers from the
// browser: "<query>Msg" [context id, request id, true, response] or
// [context id, request id, false, error code, error message].
#ifndef CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_
#define CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

struct CefMessageRouterConfig {
  CefString js_query_function = "cefQuery";
  CefString js_cancel_function = "cefQueryCancel";
};

// Lives on the render thread.
class CefMessageRouterRendererSide : public virtual CefBaseRefCounted {
 public:
  // Null when either function name is empty.
  static CefRefPtr<CefMessageRouterRendererSide> Create(
      const CefMessageRouterConfig& config);

  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) = 0;
  // Forgets the context's pending queries and cancels them.
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) = 0;
  // True only for the router's own messages.
  virtual bool OnProcessMessageReceived(
      CefRefPtr<CefBrowser> browser, cef_process_id_t source_process,
      CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_
