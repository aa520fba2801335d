#ifndef HOST_EGL_DISPLAY_H_
#define HOST_EGL_DISPLAY_H_

#include <EGL/egl.h>

namespace host {

// The process's EGL display on Mesa's surfaceless platform, with OpenGL ES
// contexts that render only into framebuffer objects. Made on first use and
// kept for the life of the process: loading the driver costs hundreds of
// milliseconds, and hosts come and go within one test process.
//
// EGL's current context belongs to a thread; the host makes every EGL call
// on its main thread.
class EglDisplay {
 public:
  // Null when this machine offers no surfaceless display or no ES 2
  // contexts; the reason is printed once.
  static EglDisplay* Get();

  // An OpenGL ES 2 context (Mesa gives a compatible later version), or
  // EGL_NO_CONTEXT.
  EGLContext CreateContext();
  void DestroyContext(EGLContext context);
  // Makes the context current on this thread unless it already is.
  bool MakeCurrent(EGLContext context);

 private:
  explicit EglDisplay(EGLDisplay display) : display_(display) {}
  static EglDisplay* Open();

  EGLDisplay display_;
};

}  // namespace host

#endif
