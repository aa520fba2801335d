/*
 * Builds the PPB_OpenGLES2 table that the plug-in calls to draw in 3D. Each entry first asks the
 * current host's GraphicsHost, through Target, for the context the call names; when there is none,
 * the call does nothing and answers the return type's zero value. Most entries come from the
 * PPAPI_GLES2_FUNCTIONS list and pass straight to GL. A few are then replaced by versions that map
 * framebuffer names, inject the shader fault, or report uploads, vertex arrays and draws to
 * Graphics3DResource.
 */
#include "Gles2Interface.h"

#include <GLES2/gl2.h>

#include <type_traits>

#include "Graphics3DResource.h"
#include "GraphicsHost.h"
#include "Host.h"

namespace host {

namespace {

template <typename T>
T NoResult() {
  // Lets one macro body serve both void and value-returning functions: void returns nothing, and
  // other types return a zero-initialised value.
  if constexpr (!std::is_void_v<T>) return T{};
}

// The context a call acts on, current, or null when the call must do
// nothing.
Graphics3DResource* Target(PP_Resource context, Gles2Function function) {
  Host* host = Host::Current();
  return host ? host->graphics()->ContextForCall(context, function) : nullptr;
}

// Each forwarder passes its own enumerator to ContextForCall, then calls the gl function of the
// same name with the same arguments.
#define HOST_GLES2_FORWARD(ret, name, params, args)                           \
  ret Forward##name PPAPI_GLES2_WITH_CONTEXT params {                         \
    if (!Target(context, Gles2Function::k##name)) return NoResult<ret>();     \
    return gl##name args;                                                     \
  }
PPAPI_GLES2_FUNCTIONS(HOST_GLES2_FORWARD)
#undef HOST_GLES2_FORWARD

// Framebuffer 0 is the context's back buffer.
void BindFramebuffer(PP_Resource context, GLenum target, GLuint framebuffer) {
  if (Graphics3DResource* resource = Target(context, Gles2Function::kBindFramebuffer)) {
    resource->BindFramebuffer(target, framebuffer);
  }
}

void GetIntegerv(PP_Resource context, GLenum pname, GLint* params) {
  Graphics3DResource* resource = Target(context, Gles2Function::kGetIntegerv);
  if (!resource) return;
  glGetIntegerv(pname, params);
  // GL reports the real framebuffer object. When that object is the current back buffer, the
  // plug-in is shown 0, which matches how BindFramebuffer maps its 0.
  if (pname == GL_FRAMEBUFFER_BINDING && params) *params = resource->PluginFramebufferName(*params);
}

// With the shader fault set, every shader fails to compile.
void ShaderSource(PP_Resource context, GLuint shader, GLsizei count, const GLchar* const* str, const GLint* length) {
  if (!Target(context, Gles2Function::kShaderSource)) return;
  if (Host::Current()->graphics()->shader_fault()) {
    // A GLSL #error directive makes the compile fail, so the plug-in's shader-failure path runs on
    // a working driver.
    static const GLchar* const kBroken = "#error shader fault injected by the host\n";
    glShaderSource(shader, 1, &kBroken, nullptr);
    return;
  }
  glShaderSource(shader, count, str, length);
}

void TexSubImage2D(PP_Resource context, GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                   GLsizei height, GLenum format, GLenum type, const void* pixels) {
  Graphics3DResource* resource = Target(context, Gles2Function::kTexSubImage2D);
  if (!resource) return;
  glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
  // Only an upload that carries pixel data marks a new frame for Present; a null pixels pointer
  // does not.
  if (pixels) resource->NoteUpload();
  if (GraphicsHost::Observer* observer = Host::Current()->graphics()->observer()) {
    observer->OnTextureUpload(context, width, height, pixels);
  }
}

// The host reads the plug-in's vertex arrays at each draw
// (Graphics3DResource::NoteDraw).
void VertexAttribPointer(PP_Resource context, GLuint index, GLint size, GLenum type, GLboolean normalized,
                         GLsizei stride, const void* pointer) {
  Graphics3DResource* resource = Target(context, Gles2Function::kVertexAttribPointer);
  if (!resource) return;
  glVertexAttribPointer(index, size, type, normalized, stride, pointer);
  GLint buffer = 0;
  // A zero array-buffer binding means pointer is an address in the plug-in's memory, which
  // NoteDraw may read later; otherwise pointer is an offset into a buffer object.
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  resource->NoteVertexArray(index, size, type, stride, pointer, buffer == 0);
}

void EnableVertexAttribArray(PP_Resource context, GLuint index) {
  Graphics3DResource* resource = Target(context, Gles2Function::kEnableVertexAttribArray);
  if (!resource) return;
  glEnableVertexAttribArray(index);
  resource->NoteVertexArrayEnabled(index, true);
}

void DisableVertexAttribArray(PP_Resource context, GLuint index) {
  Graphics3DResource* resource = Target(context, Gles2Function::kDisableVertexAttribArray);
  if (!resource) return;
  glDisableVertexAttribArray(index);
  resource->NoteVertexArrayEnabled(index, false);
}

void DrawArrays(PP_Resource context, GLenum mode, GLint first, GLsizei count) {
  Graphics3DResource* resource = Target(context, Gles2Function::kDrawArrays);
  if (!resource) return;
  glDrawArrays(mode, first, count);
  resource->NoteDraw(mode, first, count);
}

PPB_OpenGLES2 MakeInterface() {
  PPB_OpenGLES2 gles2{};
// The generated forwarders fill every entry first, and the assignments below must come after them
// so that the hand-written versions replace theirs.
#define HOST_GLES2_ENTRY(ret, name, params, args) gles2.name = &Forward##name;
  PPAPI_GLES2_FUNCTIONS(HOST_GLES2_ENTRY)
#undef HOST_GLES2_ENTRY
  gles2.BindFramebuffer = &BindFramebuffer;
  gles2.GetIntegerv = &GetIntegerv;
  gles2.ShaderSource = &ShaderSource;
  gles2.TexSubImage2D = &TexSubImage2D;
  gles2.VertexAttribPointer = &VertexAttribPointer;
  gles2.EnableVertexAttribArray = &EnableVertexAttribArray;
  gles2.DisableVertexAttribArray = &DisableVertexAttribArray;
  gles2.DrawArrays = &DrawArrays;
  return gles2;
}

}  // namespace

Gles2Function Gles2FunctionByName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
#define HOST_GLES2_NAME(ret, name, params, args) #name,
      PPAPI_GLES2_FUNCTIONS(HOST_GLES2_NAME)
#undef HOST_GLES2_NAME
  };
  for (size_t i = 0; i < std::size(kNames); ++i) {
    // A name's index in this list equals its enumerator's value, because both are built from the
    // same macro list in the same order.
    if (kNames[i] == name) return static_cast<Gles2Function>(i);
  }
  return Gles2Function::kCount;
}

const PPB_OpenGLES2* Gles2Interface() {
  static const PPB_OpenGLES2 gles2 = MakeInterface();
  return &gles2;
}

}  // namespace host
