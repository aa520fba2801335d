#ifndef CEF_INCLUDE_CEF_BROWSER_H_
#define CEF_INCLUDE_CEF_BROWSER_H_

#include "include/cef_base.h"
#include "include/cef_process_message.h"

// A browser as the renderer process sees it.
class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // Unique among the browsers of the application while this one lives.
  virtual int GetIdentifier() = 0;
  virtual bool SendProcessMessage(cef_process_id_t target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // CEF_INCLUDE_CEF_BROWSER_H_
