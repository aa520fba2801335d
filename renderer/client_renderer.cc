/*
 * The client's renderer-process delegate. When the render thread starts, it sets six fixed crash
 * keys if crash reporting is on. Once WebKit is initialised, it makes a message router that is
 * told of each script context and is offered each incoming process message. It also tracks, per
 * browser, whether the focused node is editable, and it messages the browser process only when
 * that changes. A browser's entry is dropped when the browser is destroyed.
 */
#include "renderer/client_renderer.h"

#include <map>

#include "include/cef_crash_util.h"
#include "include/wrapper/cef_message_router.h"

namespace client::renderer {
namespace {

// Sent to the browser process when the focused node of a browser turns
// editable or stops being so; argument 0 is the new state.
const char kFocusedNodeChangedMessage[] = "ClientRenderer.FocusedNodeChanged";

struct CrashKey {
  const char* key;
  const char* value;
};

// Set in table order when the render thread starts; every value is a fixed test string.
const CrashKey kCrashKeys[] = {
    {"testkey_small1", "value1_small_renderer"},
    {"testkey_small2", "value2_small_renderer"},
    {"testkey_medium1", "value1_medium_renderer"},
    {"testkey_medium2", "value2_medium_renderer"},
    {"testkey_large1", "value1_large_renderer"},
    {"testkey_large2", "value2_large_renderer"},
};

// Lives on the render thread.
class ClientRenderDelegate : public ClientAppRenderer::Delegate {
 public:
  ClientRenderDelegate() = default;
  ClientRenderDelegate(const ClientRenderDelegate&) = delete;
  ClientRenderDelegate& operator=(const ClientRenderDelegate&) = delete;

  void OnRenderThreadCreated(CefRefPtr<ClientAppRenderer> app,
                             CefRefPtr<CefListValue> extra_info) override {
    // With crash reporting off, no keys are set at all.
    if (!CefCrashReportingEnabled())
      return;
    for (const CrashKey& crash_key : kCrashKeys)
      CefSetCrashKeyValue(crash_key.key, crash_key.value);
  }

  void OnWebKitInitialized(CefRefPtr<ClientAppRenderer> app) override {
    // Made with the default router configuration.
    query_router_ = CefMessageRouterRendererSide::Create(CefMessageRouterConfig());
  }

  void OnBrowserDestroyed(CefRefPtr<ClientAppRenderer> app,
                          CefRefPtr<CefBrowser> browser) override {
    // Dropping the entry keeps closed browsers out of the map, and a later browser with the same
    // identifier starts again from false.
    if (browser)
      focused_node_editable_.erase(browser->GetIdentifier());
  }

  // The router exists from WebKit's initialisation on; anything earlier is
  // answered as if no router were there.
  void OnContextCreated(CefRefPtr<ClientAppRenderer> app,
                        CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    if (query_router_)
      query_router_->OnContextCreated(browser, frame, context);
  }

  void OnContextReleased(CefRefPtr<ClientAppRenderer> app,
                         CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override {
    if (query_router_)
      query_router_->OnContextReleased(browser, frame, context);
  }

  void OnFocusedNodeChanged(CefRefPtr<ClientAppRenderer> app,
                            CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override {
    if (!browser)
      return;
    // A null node counts as not editable.
    const bool is_editable = node && node->IsEditable();
    // operator[] inserts false for a browser seen for the first time, so a non-editable first
    // focus sends nothing. For example, focusing a text field sends true, a second field then
    // sends nothing, and a button after it sends false.
    bool& last_reported = focused_node_editable_[browser->GetIdentifier()];
    if (is_editable == last_reported)
      return;
    last_reported = is_editable;
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(kFocusedNodeChangedMessage);
    if (!message)
      return;
    message->GetArgumentList()->SetBool(0, is_editable);
    // Goes to the browser process, carrying the new state as argument 0.
    browser->SendProcessMessage(PID_BROWSER, message);
  }

  bool OnProcessMessageReceived(CefRefPtr<ClientAppRenderer> app,
                                CefRefPtr<CefBrowser> browser,
                                cef_process_id_t source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // Answers false before WebKit is initialised, as well as when the router does not take the
    // message.
    return query_router_ &&
           query_router_->OnProcessMessageReceived(browser, source_process, message);
  }

 private:
  // Per browser identifier: whether the focused node last reported for that
  // browser was editable. A browser not listed has reported nothing (false).
  std::map<int, bool> focused_node_editable_;
  CefRefPtr<CefMessageRouterRendererSide> query_router_;

  // Supplies the reference counting that CefRefPtr relies on.
  IMPLEMENT_REFCOUNTING(ClientRenderDelegate);
};

}  // namespace

void CreateDelegates(ClientAppRenderer::DelegateSet& delegates) {
  delegates.insert(new ClientRenderDelegate);
}

}  // namespace client::renderer
