/*
 * Declares the CefV8Handler behind the router's page functions. It holds a counted reference to
 * the renderer-side router, so the router lives at least as long as this handler. It also holds a
 * copy of the config, whose two function names decide which path Execute takes.
 */
#ifndef CEF_SRC_WRAPPER_ROUTER_V8_HANDLER_H_
#define CEF_SRC_WRAPPER_ROUTER_V8_HANDLER_H_

#include "include/cef_v8.h"
#include "include/wrapper/cef_message_router.h"

namespace cef_wrapper {

// Only a reference type is needed here; the full router header is included where its methods are
// called.
class MessageRouterRendererSideImpl;

// The page functions of the query router. Render thread.
class RouterV8Handler final : public CefV8Handler {
 public:
  RouterV8Handler(CefRefPtr<MessageRouterRendererSideImpl> router,
                  const CefMessageRouterConfig& config);

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

 private:
  void Query(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
             CefString& exception);
  void Cancel(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
              CefString& exception);

  const CefRefPtr<MessageRouterRendererSideImpl> router_;
  // Copied, so the names compared in Execute do not depend on the caller's config outliving the
  // handler.
  const CefMessageRouterConfig config_;

  IMPLEMENT_REFCOUNTING(RouterV8Handler);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_ROUTER_V8_HANDLER_H_
