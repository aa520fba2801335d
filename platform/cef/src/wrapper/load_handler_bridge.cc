/*
 * Delivers the library's loading-state callback to the client's CefLoadHandler. The handler gets a
 * browser proxy that holds its own reference, and each int flag becomes a bool, with nonzero read
 * as true.
 */
#include "src/wrapper/load_handler_bridge.h"

#include "src/wrapper/browser_proxy.h"

namespace cef_wrapper {
namespace {

void OnLoadingStateChange(cef_load_handler_t* self, cef_browser_t* browser,
                          int is_loading, int can_go_back, int can_go_forward) {
  LoadHandlerBridge::ClientOf(self)->OnLoadingStateChange(
      BorrowHandle<BrowserProxy>(browser), is_loading != 0, can_go_back != 0,
      can_go_forward != 0);
}

}  // namespace

LoadHandlerBridge::LoadHandlerBridge(CefRefPtr<CefLoadHandler> handler)
    : ClientBridge(std::move(handler)) {
  c().on_loading_state_change = &OnLoadingStateChange;
}

}  // namespace cef_wrapper
