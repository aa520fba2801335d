/*
 * Opens the process's single surfaceless EGL display and makes, destroys and switches OpenGL ES
 * contexts on it. Open checks for eglGetPlatformDisplayEXT, the surfaceless platform and the
 * extensions for contexts with no config and no surface, and answers null at the first failure. A
 * thread-local record of each thread's current context lets MakeCurrent skip eglMakeCurrent when
 * nothing changes, and DestroyContext keeps that record from naming a destroyed context.
 */
#include "EglDisplay.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace host {

namespace {

// What each thread has current, so that switching happens only on change.
thread_local EGLContext t_current = EGL_NO_CONTEXT;

bool HasExtension(EGLDisplay display, const char* name) {
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!extensions) return false;
  const size_t length = std::strlen(name);
  // One extension name can be a prefix of a longer one, so a hit counts only when the string's
  // start or a space precedes it and a space or the end follows it; otherwise the search resumes
  // after that hit.
  for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name)) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

EglDisplay* EglDisplay::Get() {
  // The static keeps even a null result, so Open and its message run only once per process.
  static EglDisplay* const display = Open();
  return display;
}

EglDisplay* EglDisplay::Open() {
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) {
    std::fprintf(stderr, "host: EGL lacks eglGetPlatformDisplayEXT; no 3D graphics\n");
    return nullptr;
  }
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    std::fprintf(stderr, "host: no surfaceless EGL display; no 3D graphics\n");
    return nullptr;
  }
  if (!HasExtension(display, "EGL_KHR_surfaceless_context") || !HasExtension(display, "EGL_KHR_no_config_context") ||
      !eglBindAPI(EGL_OPENGL_ES_API)) {
    std::fprintf(stderr, "host: EGL cannot make surfaceless OpenGL ES contexts; no 3D graphics\n");
    return nullptr;
  }
  return new EglDisplay(display);
}

EGLContext EglDisplay::CreateContext() {
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  return eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
}

void EglDisplay::DestroyContext(EGLContext context) {
  if (context == EGL_NO_CONTEXT) return;
  if (t_current == context) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_current = EGL_NO_CONTEXT;
  }
  eglDestroyContext(display_, context);
}

bool EglDisplay::MakeCurrent(EGLContext context) {
  if (t_current == context) return true;
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
  t_current = context;
  return true;
}

}  // namespace host
