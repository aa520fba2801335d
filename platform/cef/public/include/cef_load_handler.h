#ifndef CEF_INCLUDE_CEF_LOAD_HANDLER_H_
#define CEF_INCLUDE_CEF_LOAD_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Load notifications of a renderer, on its render thread. The framework
// asks the render-process handler for its load handler each time it has one
// to deliver.
class CefLoadHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading,
                                    bool canGoBack, bool canGoForward) {}
};

#endif  // CEF_INCLUDE_CEF_LOAD_HANDLER_H_
