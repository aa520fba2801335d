/*
 * Runs the library's process entry for a client app, but only once the library's API hash matches
 * the one in the headers. Returns -1 when no library is loaded and 0 when the hash is missing or
 * differs.
 */
#include <cstring>

#include "include/cef_api_hash.h"
#include "include/cef_app.h"
#include "src/wrapper/app_bridge.h"
#include "src/wrapper/framework_library.h"

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  using cef_wrapper::Cef;
  if (!Cef())
    return -1;
  const char* hash = Cef()->cef_api_hash(0);
  if (!hash || std::strcmp(hash, CEF_API_HASH_PLATFORM) != 0)
    return 0;
  cef_app_t* app = cef_wrapper::AppBridge::Wrap(application);
  const int result = Cef()->cef_execute_process(&args, app, windows_sandbox_info);
  // Drops the reference Wrap handed over; a null application produced no struct to release.
  if (app)
    app->base.release(&app->base);
  return result;
}
