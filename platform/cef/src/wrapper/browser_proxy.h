/*
 * Declares the render-thread CefBrowser proxy, which holds one library reference to a
 * cef_browser_t and forwards identifier lookups and process messages.
 */
#ifndef CEF_SRC_WRAPPER_BROWSER_PROXY_H_
#define CEF_SRC_WRAPPER_BROWSER_PROXY_H_

#include "include/cef_browser.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class BrowserProxy final : public LibraryProxy<CefBrowser, cef_browser_t> {
 public:
  // Takes over a reference the caller already holds; BorrowHandle is the path for handles the
  // library only lends.
  explicit BrowserProxy(cef_browser_t* handle) : LibraryProxy(handle) {}

  int GetIdentifier() override;
  bool SendProcessMessage(cef_process_id_t target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  IMPLEMENT_REFCOUNTING(BrowserProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_BROWSER_PROXY_H_
