/*
 * Implements a plug-in 3D context as an EGL context with two renderbuffer-backed framebuffer
 * objects that serve as the back and front buffers. Create makes the context and then
 * CreateBuffers allocates and checks both buffers; Resize reallocates them. Present swaps the
 * indices, so the back buffer just drawn becomes the front buffer. The plug-in's framebuffer 0 is
 * mapped onto whichever object is currently back, as tracked by default_bound_. NoteDraw uses the
 * vertex-array notes to judge from the first triangle whether the picture is mirrored, and that
 * verdict moves to the front buffer at each swap.
 */
#include "Graphics3DResource.h"

#include <GLES2/gl2ext.h>

#include <cstring>

#include "EglDisplay.h"

namespace host {

namespace {

bool SizeInRange(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= Graphics3DResource::kMaxBufferSize &&
         height <= Graphics3DResource::kMaxBufferSize;
}

// GL's rows run bottom to top; people read top to bottom.
void FlipRows(std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  const size_t row_bytes = size_t(width) * 4;
  std::vector<uint8_t> row(row_bytes);
  // Rows are swapped in pairs from both ends until the indices meet. With 5 rows, 0 swaps with 4
  // and 1 with 3, and the middle row 2 stays where it is.
  for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = rgba.data() + row_bytes * top;
    uint8_t* b = rgba.data() + row_bytes * bottom;
    std::memcpy(row.data(), a, row_bytes);
    std::memcpy(a, b, row_bytes);
    std::memcpy(b, row.data(), row_bytes);
  }
}

// Twice the signed area of the triangle a, b, c of 2D points: its sign is
// the triangle's turn.
float TurnOf(const float* a, const float* b, const float* c) {
  // This is the cross product of b−a and c−a. For example, a=(0,0), b=(1,0), c=(0,1) gives 1·1−0·0
  // = 1, which is positive for an anticlockwise turn when y points up.
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

}  // namespace

std::unique_ptr<Graphics3DResource> Graphics3DResource::Create(PP_Instance instance, EglDisplay* display,
                                                               int32_t width, int32_t height, bool alpha) {
  if (!display || !SizeInRange(width, height)) return nullptr;
  EGLContext context = display->CreateContext();
  if (context == EGL_NO_CONTEXT) return nullptr;
  std::unique_ptr<Graphics3DResource> resource(new Graphics3DResource(instance, display, context, alpha));
  // On failure the unique_ptr deletes the resource, and its destructor destroys the context
  // together with the buffers.
  if (!resource->CreateBuffers(width, height)) return nullptr;
  return resource;
}

Graphics3DResource::Graphics3DResource(PP_Instance instance, EglDisplay* display, EGLContext context, bool alpha)
    : Resource(Type::kGraphics3D, instance), display_(display), context_(context), alpha_(alpha) {}

Graphics3DResource::~Graphics3DResource() {
  // The buffers go with the context.
  display_->DestroyContext(context_);
}

bool Graphics3DResource::CreateBuffers(int32_t width, int32_t height) {
  if (!display_->MakeCurrent(context_)) return false;
  glGenFramebuffers(2, framebuffers_);
  glGenRenderbuffers(2, renderbuffers_);
  AllocateStorage(width, height);
  for (int i = 0; i < 2; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[i]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  }
  // ClearBoth also binds the back buffer again, so the plug-in's first draws land in it as its
  // default framebuffer.
  ClearBoth();
  glViewport(0, 0, width, height);
  return glGetError() == GL_NO_ERROR;
}

bool Graphics3DResource::MakeCurrent() { return display_->MakeCurrent(context_); }

void Graphics3DResource::Resize(int32_t width, int32_t height) {
  AllocateStorage(width, height);
  ClearBoth();
  back_reflected_.reset();
  front_reflected_.reset();
}

void Graphics3DResource::NoteVertexArray(GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer,
                                         bool client) {
  VertexArray& array = vertex_arrays_[index];
  array.client = client;
  array.size = size;
  array.type = type;
  array.stride = stride;
  array.pointer = pointer;
}

void Graphics3DResource::NoteVertexArrayEnabled(GLuint index, bool enabled) { vertex_arrays_[index].enabled = enabled; }

void Graphics3DResource::NoteDraw(GLenum mode, GLint first, GLsizei count) {
  // Draws into the plug-in's own framebuffers never reach the visible image, so they are not
  // judged and leave the verdict as it was.
  if (!default_bound_) return;
  back_reflected_.reset();
  const bool triangles = mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN;
  if (!triangles || first < 0 || count < 3) return;
  std::vector<const VertexArray*> planes;
  for (const auto& [index, array] : vertex_arrays_) {
    if (array.enabled) planes.push_back(&array);
  }
  // Any number of enabled arrays other than two leaves the verdict unset for this draw.
  if (planes.size() != 2) return;
  float turns[2];
  for (size_t i = 0; i < 2; ++i) {
    const VertexArray& array = *planes[i];
    if (!array.client || !array.pointer || array.size != 2 || array.type != GL_FLOAT) return;
    // A stride of 0 means the vertices are tightly packed at two floats each. The three corners
    // are read starting at vertex first, and memcpy makes no assumption about the alignment of the
    // plug-in's bytes.
    const size_t step = array.stride != 0 ? size_t(array.stride) : 2 * sizeof(float);
    const auto* bytes = static_cast<const uint8_t*>(array.pointer) + step * size_t(first);
    float corners[3][2];
    for (size_t corner = 0; corner < 3; ++corner) std::memcpy(corners[corner], bytes + step * corner, sizeof(corners[0]));
    turns[i] = TurnOf(corners[0], corners[1], corners[2]);
  }
  // A triangle with zero area in either space has no turn, so it gives no verdict. For example, a
  // screen turn of +2 and a texture turn of +1 share a sign, so the picture is judged reflected.
  if (turns[0] == 0 || turns[1] == 0) return;
  // A texture's rows run down the picture and the screen's y up, so an
  // upright picture turns the other way on the screen than in its texture.
  back_reflected_ = (turns[0] > 0) == (turns[1] > 0);
}

void Graphics3DResource::AllocateStorage(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  const GLenum format = alpha_ ? GL_RGBA8_OES : GL_RGB8_OES;
  for (GLuint renderbuffer : renderbuffers_) {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  }
}

// New buffers start transparent black; the plug-in's clear colour stays.
void Graphics3DResource::ClearBoth() {
  GLfloat clear_colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
  glClearColor(0, 0, 0, 0);
  for (GLuint framebuffer : framebuffers_) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
  glBindFramebuffer(GL_FRAMEBUFFER, default_bound_ ? back() : 0);
}

void Graphics3DResource::BindFramebuffer(GLenum target, GLuint framebuffer) {
  default_bound_ = framebuffer == 0;
  // The plug-in's 0 means whichever buffer is back at the time. Because back() changes at each
  // Present, Present binds it again while default_bound_ is set.
  glBindFramebuffer(target, default_bound_ ? back() : framebuffer);
}

GLint Graphics3DResource::PluginFramebufferName(GLint gl_name) const {
  return gl_name == static_cast<GLint>(back()) ? 0 : gl_name;
}

bool Graphics3DResource::Present() {
  // Hand the drawing to the rasteriser now, as a display would.
  glFlush();
  back_index_ = 1 - back_index_;
  // The mirror verdict follows the picture to the front, and the new back buffer holds no verdict
  // until a draw gives it one.
  front_reflected_ = back_reflected_;
  back_reflected_.reset();
  if (default_bound_) glBindFramebuffer(GL_FRAMEBUFFER, back());
  // For example, an upload, a draw and a swap answer true; a second swap with no upload in between
  // answers false.
  const bool new_frame = uploaded_since_present_;
  uploaded_since_present_ = false;
  return new_frame;
}

std::vector<uint8_t> Graphics3DResource::ReadFront() {
  std::vector<uint8_t> rgba(size_t(width_) * height_ * 4);
  if (!MakeCurrent()) return {};
  GLint bound = 0;
  GLint alignment = 4;
  // The current binding and pack alignment are saved and restored around the read. An alignment of
  // 4 leaves RGBA rows packed with no padding, which matches the vector's size.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindFramebuffer(GL_FRAMEBUFFER, front());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  FlipRows(rgba, width_, height_);
  return rgba;
}

}  // namespace host
