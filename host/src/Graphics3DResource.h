#ifndef HOST_GRAPHICS_3D_RESOURCE_H_
#define HOST_GRAPHICS_3D_RESOURCE_H_

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Resource.h"
#include "ppapi/c/pp_completion_callback.h"

namespace host {

class EglDisplay;

// One plug-in 3D context: an EGL context that draws into two framebuffer
// objects of the element's device size. The plug-in draws into the back one
// wherever it asks for the default framebuffer; a swap flips the two, so the
// picture just drawn becomes the front one, the element's visible image,
// without copying a pixel. Main thread only.
class Graphics3DResource : public Resource {
 public:
  static constexpr int32_t kMaxBufferSize = 16384;

  // Null when EGL refuses the context or the size is out of range.
  static std::unique_ptr<Graphics3DResource> Create(PP_Instance instance, EglDisplay* display, int32_t width,
                                                    int32_t height, bool alpha);
  ~Graphics3DResource() override;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool alpha() const { return alpha_; }

  // Context loss: every later call on the context fails or does nothing.
  bool lost() const { return lost_; }
  void MarkLost() { lost_ = true; }

  // A swap whose completion has not run yet.
  bool swap_pending() const { return swap_pending_; }
  void set_swap_pending(bool pending) { swap_pending_ = pending; }

  // Makes the context current for the plug-in's GL calls.
  bool MakeCurrent();
  // Both buffers get the new size and are cleared; the context must be
  // current.
  void Resize(int32_t width, int32_t height);
  // GL_FRAMEBUFFER with the plug-in's names: 0 is the back buffer.
  void BindFramebuffer(GLenum target, GLuint framebuffer);
  // What the plug-in sees as the name of a framebuffer GL reports.
  GLint PluginFramebufferName(GLint gl_name) const;
  // A texture upload with pixels: the next swap shows a new frame.
  void NoteUpload() { uploaded_since_present_ = true; }
  // The back buffer becomes visible; the context must be current. Answers
  // whether it was drawn after a texture upload, so shows a new frame.
  bool Present();
  // The visible image, RGBA, top row first.
  std::vector<uint8_t> ReadFront();

  // The plug-in's vertex arrays, as far as the host reads its drawing:
  // one kept in the plug-in's memory (client) is read at a draw.
  void NoteVertexArray(GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer, bool client);
  void NoteVertexArrayEnabled(GLuint index, bool enabled);
  // A draw into the back buffer: a picture drawn with exactly two enabled
  // client arrays of two floats per vertex (where on the screen, where in
  // the texture) is judged by its first triangle.
  void NoteDraw(GLenum mode, GLint first, GLsizei count);
  // Whether the visible picture was drawn reflected, as a mirror shows it
  // (turned or not), taking a texture's first row as its top; nullopt
  // when it holds no such picture.
  std::optional<bool> front_reflected() const { return front_reflected_; }

 private:
  Graphics3DResource(PP_Instance instance, EglDisplay* display, EGLContext context, bool alpha);
  bool CreateBuffers(int32_t width, int32_t height);
  void AllocateStorage(int32_t width, int32_t height);
  void ClearBoth();
  GLuint back() const { return framebuffers_[back_index_]; }
  GLuint front() const { return framebuffers_[1 - back_index_]; }

  EglDisplay* display_;
  EGLContext context_;
  bool alpha_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  GLuint framebuffers_[2] = {0, 0};
  GLuint renderbuffers_[2] = {0, 0};
  int back_index_ = 0;
  // The plug-in has the default framebuffer bound (it can bind no other).
  bool default_bound_ = true;
  bool lost_ = false;
  bool swap_pending_ = false;
  bool uploaded_since_present_ = false;
  struct VertexArray {
    bool enabled = false;
    bool client = false;
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    const void* pointer = nullptr;
  };
  std::map<GLuint, VertexArray> vertex_arrays_;
  std::optional<bool> back_reflected_;
  std::optional<bool> front_reflected_;
};

}  // namespace host

#endif
