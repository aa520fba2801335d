#ifndef SHARED_RENDERER_CLIENT_APP_RENDERER_H_
#define SHARED_RENDERER_CLIENT_APP_RENDERER_H_

#include <set>

#include "include/cef_render_process_handler.h"
#include "shared/common/client_app.h"

namespace client {

// The application of renderer processes: its own render-process handler,
// passing every callback on to a fixed set of delegates. Lives on the
// render thread.
class ClientAppRenderer : public ClientApp, public CefRenderProcessHandler {
 public:
  // A renderer delegate. Each operation takes the application first, then
  // the arguments of the render-process callback of the same name.
  class Delegate : public virtual CefBaseRefCounted {
   public:
    virtual void OnRenderThreadCreated(CefRefPtr<ClientAppRenderer> app,
                                       CefRefPtr<CefListValue> extra_info) {}
    virtual void OnWebKitInitialized(CefRefPtr<ClientAppRenderer> app) {}
    virtual void OnBrowserCreated(CefRefPtr<ClientAppRenderer> app,
                                  CefRefPtr<CefBrowser> browser) {}
    virtual void OnBrowserDestroyed(CefRefPtr<ClientAppRenderer> app,
                                    CefRefPtr<CefBrowser> browser) {}
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler(
        CefRefPtr<ClientAppRenderer> app) {
      return nullptr;
    }
    virtual void OnContextCreated(CefRefPtr<ClientAppRenderer> app,
                                  CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) = 0;
    virtual void OnContextReleased(CefRefPtr<ClientAppRenderer> app,
                                   CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context) {}
    virtual void OnUncaughtException(CefRefPtr<ClientAppRenderer> app,
                                     CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefV8Context> context,
                                     CefRefPtr<CefV8Exception> exception,
                                     CefRefPtr<CefV8StackTrace> stack_trace) {}
    // |node| is null when no node has focus.
    virtual void OnFocusedNodeChanged(CefRefPtr<ClientAppRenderer> app,
                                      CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefDOMNode> node) {}
    // True when the delegate handled the message.
    virtual bool OnProcessMessageReceived(CefRefPtr<ClientAppRenderer> app,
                                          CefRefPtr<CefBrowser> browser,
                                          cef_process_id_t source_process,
                                          CefRefPtr<CefProcessMessage> message) {
      return false;
    }
  };

  // Unique by object identity; each delegate is visited once per callback.
  using DelegateSet = std::set<CefRefPtr<Delegate>>;

  ClientAppRenderer();

 private:
  // Fills |delegates| with the renderer's delegates.
  static void CreateDelegates(DelegateSet& delegates);

  // CefApp:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;

  // CefRenderProcessHandler:
  void OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) override;
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  CefRefPtr<CefLoadHandler> GetLoadHandler() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context,
                           CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stack_trace) override;
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                cef_process_id_t source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // Filled by the constructor, never changed afterwards.
  DelegateSet delegate_set_;

  IMPLEMENT_REFCOUNTING(ClientAppRenderer);
};

}  // namespace client

#endif  // SHARED_RENDERER_CLIENT_APP_RENDERER_H_
