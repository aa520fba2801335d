// OpenGL ES 2.0 for plug-in code: the standard types and constants, with
// every function routed through the browser's interface on the current
// context (see ppapi/lib/gl/gles2/gl2ext_ppapi.h). Plug-in code includes
// <GLES2/gl2.h> as usual and never links the system's GL library.
#ifndef PPAPI_PLUGIN_GLES2_GL2_H_
#define PPAPI_PLUGIN_GLES2_GL2_H_

#include_next <GLES2/gl2.h>

#include "ppapi/c/ppb_opengles2.h"

// Turns one entry of the function list into a prototype: the ActiveTexture entry gives void
// GLES2ActiveTexture(GLenum texture); with the entry's own parameters and no context argument,
// unlike the members of the browser's function table.
#define PPAPI_GLES2_DECLARE(ret, name, params, args) ret GLES2##name params;
extern "C" {
// The bare extern "C" block gives these names unmangled symbols, and because it is not wrapped in
// a __cplusplus check this header compiles only as C++.
PPAPI_GLES2_FUNCTIONS(PPAPI_GLES2_DECLARE)
}
#undef PPAPI_GLES2_DECLARE

// These object-like macros come after the system header, so its own prototypes keep their gl
// names. Every later use of a listed gl name, whether a call or taking its address, becomes the
// GLES2 function. Any identifier spelled the same, even a struct member, is rewritten too. A gl
// function missing from this list keeps its system name.
#define glActiveTexture GLES2ActiveTexture
#define glAttachShader GLES2AttachShader
#define glBindBuffer GLES2BindBuffer
#define glBindFramebuffer GLES2BindFramebuffer
#define glBindTexture GLES2BindTexture
#define glClear GLES2Clear
#define glClearColor GLES2ClearColor
#define glCompileShader GLES2CompileShader
#define glCreateProgram GLES2CreateProgram
#define glCreateShader GLES2CreateShader
#define glDeleteProgram GLES2DeleteProgram
#define glDeleteShader GLES2DeleteShader
#define glDeleteTextures GLES2DeleteTextures
#define glDisable GLES2Disable
#define glDisableVertexAttribArray GLES2DisableVertexAttribArray
#define glDrawArrays GLES2DrawArrays
#define glEnable GLES2Enable
#define glEnableVertexAttribArray GLES2EnableVertexAttribArray
#define glFinish GLES2Finish
#define glFlush GLES2Flush
#define glGenTextures GLES2GenTextures
#define glGetAttribLocation GLES2GetAttribLocation
#define glGetError GLES2GetError
#define glGetIntegerv GLES2GetIntegerv
#define glGetProgramInfoLog GLES2GetProgramInfoLog
#define glGetProgramiv GLES2GetProgramiv
#define glGetShaderInfoLog GLES2GetShaderInfoLog
#define glGetShaderiv GLES2GetShaderiv
#define glGetString GLES2GetString
#define glGetUniformLocation GLES2GetUniformLocation
#define glIsTexture GLES2IsTexture
#define glLinkProgram GLES2LinkProgram
#define glPixelStorei GLES2PixelStorei
#define glReadPixels GLES2ReadPixels
#define glShaderSource GLES2ShaderSource
#define glTexImage2D GLES2TexImage2D
#define glTexParameteri GLES2TexParameteri
#define glTexSubImage2D GLES2TexSubImage2D
#define glUniform1i GLES2Uniform1i
#define glUniform2f GLES2Uniform2f
#define glUniformMatrix3fv GLES2UniformMatrix3fv
#define glUseProgram GLES2UseProgram
#define glVertexAttribPointer GLES2VertexAttribPointer
#define glViewport GLES2Viewport

// From GL_EXT_unpack_subimage, which the browser's contexts offer.
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

#endif
