/*
 * Routes the library's cef_app_t callbacks to the client's CefApp. Each callback recovers the
 * client through ClientOf and forwards the call, wrapping library handles in proxies and client
 * objects in bridges.
 */
#include "src/wrapper/app_bridge.h"

#include "src/wrapper/render_process_handler_bridge.h"
#include "src/wrapper/scheme_registrar_proxy.h"

namespace cef_wrapper {
namespace {

// The proxy holds its own reference to the borrowed registrar for the length of the call.
void OnRegisterCustomSchemes(cef_app_t* self, cef_scheme_registrar_t* registrar) {
  CefRefPtr<SchemeRegistrarProxy> proxy =
      BorrowHandle<SchemeRegistrarProxy>(registrar);
  AppBridge::ClientOf(self)->OnRegisterCustomSchemes(proxy.get());
}

// A null handler from the client gives the library null; otherwise the library gets a new bridge
// carrying one reference.
cef_render_process_handler_t* GetRenderProcessHandler(cef_app_t* self) {
  return RenderProcessHandlerBridge::Wrap(
      AppBridge::ClientOf(self)->GetRenderProcessHandler());
}

}  // namespace

AppBridge::AppBridge(CefRefPtr<CefApp> app) : ClientBridge(std::move(app)) {
  c().on_register_custom_schemes = &OnRegisterCustomSchemes;
  c().get_render_process_handler = &GetRenderProcessHandler;
}

}  // namespace cef_wrapper
