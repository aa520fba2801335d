/*
 * Forwards CefBrowser calls for the wrapped handle to the loaded library's entry points.
 */
#include "src/wrapper/browser_proxy.h"

#include "src/wrapper/process_message_proxy.h"

namespace cef_wrapper {

int BrowserProxy::GetIdentifier() {
  return Cef()->cef_browser_get_identifier(handle());
}

// Only messages the library created have a handle. A message made by the client returns false
// without the library being called.
bool BrowserProxy::SendProcessMessage(cef_process_id_t target_process,
                                      CefRefPtr<CefProcessMessage> message) {
  cef_process_message_t* c_message = ProcessMessageProxy::HandleOf(message);
  if (!c_message)
    return false;
  return Cef()->cef_browser_send_process_message(handle(), target_process,
                                                 c_message) != 0;
}

}  // namespace cef_wrapper
