/*
 * Declares the render-thread CefFrame proxy. It forwards no calls and only holds one library
 * reference to its cef_frame_t, released when its own count reaches zero.
 */
#ifndef CEF_SRC_WRAPPER_FRAME_PROXY_H_
#define CEF_SRC_WRAPPER_FRAME_PROXY_H_

#include "include/cef_frame.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class FrameProxy final : public LibraryProxy<CefFrame, cef_frame_t> {
 public:
  explicit FrameProxy(cef_frame_t* handle) : LibraryProxy(handle) {}

 private:
  IMPLEMENT_REFCOUNTING(FrameProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_FRAME_PROXY_H_
