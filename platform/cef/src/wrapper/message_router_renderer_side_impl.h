#ifndef CEF_SRC_WRAPPER_MESSAGE_ROUTER_RENDERER_SIDE_IMPL_H_
#define CEF_SRC_WRAPPER_MESSAGE_ROUTER_RENDERER_SIDE_IMPL_H_

#include <map>
#include <utility>
#include <vector>

#include "include/wrapper/cef_message_router.h"

namespace cef_wrapper {

// Render thread only. Contexts are known by ids of the router's own, so that
// answers from the browser name them without holding script objects.
class MessageRouterRendererSideImpl final : public CefMessageRouterRendererSide {
 public:
  explicit MessageRouterRendererSideImpl(const CefMessageRouterConfig& config);

  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                cef_process_id_t source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // Sends a query from |context|; returns its id, or 0 when |context| is not
  // one the router set up.
  int SendQuery(CefRefPtr<CefV8Context> context, const CefString& request,
                bool persistent, CefRefPtr<CefV8Value> on_success,
                CefRefPtr<CefV8Value> on_failure);
  // True when the query was pending.
  bool CancelQuery(CefRefPtr<CefV8Context> context, int request_id);

 private:
  struct ContextRecord {
    CefRefPtr<CefV8Context> context;
    int id;
  };
  struct PendingQuery {
    bool persistent;
    CefRefPtr<CefV8Value> on_success;
    CefRefPtr<CefV8Value> on_failure;
  };
  using QueryKey = std::pair<int, int>;  // context id, request id

  // 0 when the context is unknown.
  int ContextIdOf(const CefRefPtr<CefV8Context>& context) const;
  CefRefPtr<CefV8Context> ContextOf(int context_id) const;
  void InstallFunction(CefRefPtr<CefV8Value> global, const CefString& name,
                       CefRefPtr<CefV8Handler> handler);
  void SendToBrowser(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefProcessMessage> message);
  void SendCancel(CefRefPtr<CefBrowser> browser, QueryKey key);
  void DeliverAnswer(QueryKey key, CefRefPtr<CefListValue> args);

  const CefMessageRouterConfig config_;
  const CefString query_message_name_;
  const CefString cancel_message_name_;
  std::vector<ContextRecord> contexts_;
  std::map<QueryKey, PendingQuery> pending_;
  int next_context_id_ = 1;
  int next_request_id_ = 1;

  IMPLEMENT_REFCOUNTING(MessageRouterRendererSideImpl);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_MESSAGE_ROUTER_RENDERER_SIDE_IMPL_H_
