/*
 * Defines the GL scalar types and the browser's OpenGL ES 2.0 function table. One X-macro list
 * names each function once with its return type, parameters and argument names. PPAPI_GLES2_MEMBER
 * expands each entry into a function-pointer member whose parameters gain a leading PP_Resource
 * context. The struct is generated rather than written out. Inserting or reordering entries moves
 * every later member, so any code that shares this table must be built from the same list.
 */
#ifndef PPAPI_C_PPB_OPENGLES2_H_
#define PPAPI_C_PPB_OPENGLES2_H_

#include <KHR/khrplatform.h>

#include "ppapi/c/pp_resource.h"

/* OpenGL ES 2.0 through the browser: every function takes the 3D context
 * it acts on first. Main thread only. */

typedef unsigned int GLenum;
/* gl2.h includes the system GL header before this one, so each typedef here redeclares a system
   name and must name the same type, or the build fails. */
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef int GLint;
/* Signed like GLint, so a negative width or count passes through the type unchecked. */
typedef int GLsizei;
typedef unsigned int GLuint;
/* khronos_float_t comes from KHR/khrplatform.h, the same source the system header's float types
   use. */
typedef khronos_float_t GLfloat;
typedef khronos_float_t GLclampf;
typedef khronos_uint8_t GLubyte;
/* Plain char, used for shader source, names and info logs. */
typedef char GLchar;
/* Points to unsigned bytes; GetString returns this rather than char*, so treating it as a C string
   needs a cast. */
typedef const GLubyte* GLstring;

/* Versioned name for the browser's interface lookup; a null answer means the browser does not
   offer this table. */
#define PPB_OPENGLES2_INTERFACE_1_0 "PPB_OpenGLES2;1.0"
/* Unversioned alias; it names 1.0. */
#define PPB_OPENGLES2_INTERFACE PPB_OPENGLES2_INTERFACE_1_0

/* X(return type, name, (parameters), (arguments)) for every function the
 * interface offers, so the interface, the plug-in's binding and the
 * browser's implementation are written from one list. */
#define PPAPI_GLES2_FUNCTIONS(X)                                                              \
  X(void, ActiveTexture, (GLenum texture), (texture))                                         \
  X(void, AttachShader, (GLuint program, GLuint shader), (program, shader))                   \
  X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                       \
  X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))        \
  X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                    \
  X(void, Clear, (GLbitfield mask), (mask))                                                   \
  X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),              \
    (red, green, blue, alpha))                                                                \
  X(void, CompileShader, (GLuint shader), (shader))                                           \
  X(GLuint, CreateProgram, (), ())                                                            \
  X(GLuint, CreateShader, (GLenum type), (type))                                              \
  X(void, DeleteProgram, (GLuint program), (program))                                         \
  X(void, DeleteShader, (GLuint shader), (shader))                                            \
  X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                 \
  X(void, Disable, (GLenum cap), (cap))                                                       \
  X(void, DisableVertexAttribArray, (GLuint index), (index))                                  \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))        \
  X(void, Enable, (GLenum cap), (cap))                                                        \
  X(void, EnableVertexAttribArray, (GLuint index), (index))                                   \
  X(void, Finish, (), ())                                                                     \
  X(void, Flush, (), ())                                                                      \
  X(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures))                          \
  X(GLint, GetAttribLocation, (GLuint program, const GLchar* name), (program, name))          \
  X(GLenum, GetError, (), ())                                                                 \
  X(void, GetIntegerv, (GLenum pname, GLint* params), (pname, params))                        \
  X(void, GetProgramInfoLog, (GLuint program, GLsizei bufsize, GLsizei* length, GLchar* log), \
    (program, bufsize, length, log))                                                          \
  X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params)) \
  X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufsize, GLsizei* length, GLchar* log),   \
    (shader, bufsize, length, log))                                                           \
  X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params)) \
  X(GLstring, GetString, (GLenum name), (name))                                                 \
  X(GLint, GetUniformLocation, (GLuint program, const GLchar* name), (program, name))         \
  X(GLboolean, IsTexture, (GLuint texture), (texture))                                        \
  X(void, LinkProgram, (GLuint program), (program))                                           \
  X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                           \
  X(void, ReadPixels,                                                                         \
    (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
    (x, y, width, height, format, type, pixels))                                              \
  X(void, ShaderSource,                                                                       \
    (GLuint shader, GLsizei count, const GLchar* const* str, const GLint* length),            \
    (shader, count, str, length))                                                             \
  X(void, TexImage2D,                                                                         \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,         \
     GLint border, GLenum format, GLenum type, const void* pixels),                           \
    (target, level, internalformat, width, height, border, format, type, pixels))             \
  X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))  \
  X(void, TexSubImage2D,                                                                      \
    (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, \
     GLenum format, GLenum type, const void* pixels),                                         \
    (target, level, xoffset, yoffset, width, height, format, type, pixels))                   \
  X(void, Uniform1i, (GLint location, GLint x), (location, x))                                \
  X(void, Uniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y))                \
  X(void, UniformMatrix3fv,                                                                   \
    (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),               \
    (location, count, transpose, value))                                                      \
  X(void, UseProgram, (GLuint program), (program))                                            \
  X(void, VertexAttribPointer,                                                                \
    (GLuint indx, GLint size, GLenum type, GLboolean normalized, GLsizei stride,              \
     const void* ptr),                                                                        \
    (indx, size, type, normalized, stride, ptr))                                              \
  X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

/* (a, b) -> (PP_Resource context, a, b) */
#define PPAPI_GLES2_WITH_CONTEXT(...) (PP_Resource context __VA_OPT__(, ) __VA_ARGS__)
/* (a, b) -> (context, a, b) */
#define PPAPI_GLES2_ARGS_WITH_CONTEXT(...) (context __VA_OPT__(, ) __VA_ARGS__)

/* params is the parenthesised list, so PPAPI_GLES2_WITH_CONTEXT params is itself a macro call. For
   ClearColor it gives void (*ClearColor)(PP_Resource context, GLfloat red, GLfloat green, GLfloat
   blue, GLfloat alpha). For CreateProgram, () gives GLuint (*CreateProgram)(PP_Resource context),
   with __VA_OPT__ dropping the comma. This needs a preprocessor that supports __VA_OPT__ (C++20 or
   C23). The args part of each entry is ignored here. */
#define PPAPI_GLES2_MEMBER(ret, name, params, args) ret (*name) PPAPI_GLES2_WITH_CONTEXT params;

struct PPB_OpenGLES2_1_0 {
  /* Expands to 44 members, one per list entry in list order. The plug-in's gl2.h maps the same 44
     gl names, so a new entry also needs a define there to be callable under its gl name. */
  PPAPI_GLES2_FUNCTIONS(PPAPI_GLES2_MEMBER)
};
/* Unversioned name for the 1.0 table. */
typedef struct PPB_OpenGLES2_1_0 PPB_OpenGLES2;

#undef PPAPI_GLES2_MEMBER

#endif
