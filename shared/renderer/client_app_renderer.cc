/*
 * Passes each render-process callback of the framework on to every delegate in the set filled at
 * construction. The application is its own render-process handler, so the framework's callbacks
 * reach the overrides here. Notification callbacks visit all delegates in the set's order, each
 * given this application first. The two callbacks that answer something stop at the first delegate
 * that answers: a non-null load handler, or a message reported as handled.
 */
#include "shared/renderer/client_app_renderer.h"

namespace client {

// The set is filled here, before the framework can ask for the handler, and never changes
// afterwards.
ClientAppRenderer::ClientAppRenderer() { CreateDelegates(delegate_set_); }

CefRefPtr<CefRenderProcessHandler> ClientAppRenderer::GetRenderProcessHandler() {
  // Returning this makes the framework deliver render-process callbacks to the overrides below.
  return this;
}

void ClientAppRenderer::OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnRenderThreadCreated(this, extra_info);
}

void ClientAppRenderer::OnWebKitInitialized() {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnWebKitInitialized(this);
}

void ClientAppRenderer::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnBrowserCreated(this, browser);
}

void ClientAppRenderer::OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnBrowserDestroyed(this, browser);
}

CefRefPtr<CefLoadHandler> ClientAppRenderer::GetLoadHandler() {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_) {
    // Visiting order follows the set's ordering of its pointers, so that ordering decides which
    // handler wins when several delegates offer one.
    if (CefRefPtr<CefLoadHandler> handler = delegate->GetLoadHandler(this))
      return handler;
  }
  // Null when no delegate supplies a load handler.
  return nullptr;
}

void ClientAppRenderer::OnContextCreated(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefV8Context> context) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnContextCreated(this, browser, frame, context);
}

void ClientAppRenderer::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefV8Context> context) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnContextReleased(this, browser, frame, context);
}

void ClientAppRenderer::OnUncaughtException(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame,
                                            CefRefPtr<CefV8Context> context,
                                            CefRefPtr<CefV8Exception> exception,
                                            CefRefPtr<CefV8StackTrace> stack_trace) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnUncaughtException(this, browser, frame, context, exception,
                                  stack_trace);
}

void ClientAppRenderer::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefRefPtr<CefDOMNode> node) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_)
    delegate->OnFocusedNodeChanged(this, browser, frame, node);
}

bool ClientAppRenderer::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser, cef_process_id_t source_process,
    CefRefPtr<CefProcessMessage> message) {
  for (const CefRefPtr<Delegate>& delegate : delegate_set_) {
    // The first delegate to answer true ends the loop, so later delegates never see that message.
    if (delegate->OnProcessMessageReceived(this, browser, source_process, message))
      return true;
  }
  // False only when no delegate handled the message.
  return false;
}

}  // namespace client
