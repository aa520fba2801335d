#ifndef PPAPI_RTC_VIDEO_INSTANCE_H_
#define PPAPI_RTC_VIDEO_INSTANCE_H_

#include <GLES2/gl2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QxFrameLayout.h"
#include "QxStreamMark.h"
#include "QxThreadAnnotations.h"
#include "QxTypes.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/graphics_3d_client.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/size.h"
#include "ppapi/utility/completion_callback_factory.h"
#include "ppapi/utility/threading/lock.h"

// A video element: shows one user's camera or screen stream. Frames arrive
// on engine threads (OnGetFrameFromRTCThread), which copy at most one frame
// at a time and hand it to the Pepper main thread; everything else, all
// drawing with OpenGL ES included, runs on the main thread.
class PPApiRTCVideoInstance : public pp::Instance, public pp::Graphics3DClient {
 public:
  // The quad's corners (x, y) in clip space: bottom-left, bottom-right,
  // top-left, top-right.
  using QxQuad = std::array<float, 8>;
  // Texture coordinates (s, t) for the same corners; t = 0 is the top row.
  using QxTextureCoordinates = std::array<float, 8>;

  // How the picture fills the view.
  static constexpr int32_t kScalingStretch = 0;
  static constexpr int32_t kScalingFit = 1;
  static constexpr int32_t kScalingFill = 2;

  // The mark is cut to the stream-mark length.
  PPApiRTCVideoInstance(PP_Instance instance, int32_t uid, const char* streamMark, int32_t scale);
  ~PPApiRTCVideoInstance() override;

  uint32_t GetUId() const { return uid_; }
  // The field itself, valid while the element lives.
  const char* GetStreamMark() const { return stream_mark_; }
  bool IsMirror() const { return is_mirror_; }
  int32_t GetScale() const { return scale_; }

  // Stores the flag and recomputes the quad; the change shows with the next
  // frame or repaint.
  void setIsMirror(bool mirror);
  // A video element takes no page commands.
  void HandleMessage(const pp::Var& message) override {}
  void DidChangeView(const pp::Rect& position, const pp::Rect& clip) override;
  void Graphics3DContextLost() override;

  // Engine threads: copies the frame for the main thread, or drops it (no
  // 3D context yet, a frame already in transit, or geometry that makes no
  // sense). The caller's planes need to live only for the call.
  void OnGetFrameFromRTCThread(int32_t width, int32_t height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               int32_t strideY, int32_t strideU, int32_t strideV, int32_t rotation)
      QX_EXCLUDES(frame_lock_);
  // Main thread: uploads the frame in transit and draws it.
  void OnGetFrame(int32_t result, QxFrameInfo frame) QX_EXCLUDES(frame_lock_);

  // The largest rectangle of the size's aspect inside the rectangle,
  // centred; the rectangle itself when either has a side below 1.
  static QxRect MakeRectWithAspectRatioInsideRect(QxSize size, QxRect rect);
  static const QxTextureCoordinates& TextureCoordinatesForRotation(QxVideoRotation rotation);
  // 90, 180 and 270 as they are; every other value 0.
  static QxVideoRotation RotationFromDegrees(int32_t degrees);
  // The quad for a frame drawn in a view of the device size; nullopt when
  // the frame or the view is empty.
  static std::optional<QxQuad> QuadForFrame(int32_t frame_width, int32_t frame_height, QxVideoRotation rotation,
                                            const pp::Size& device_size, int32_t scaling_mode, bool mirror);

  // For tests.
  const QxQuad& vertices() const { return vertices_; }
  const pp::Size& device_size() const { return device_size_; }
  // No caller in the plug-in changes the scaling mode from fill.
  void SetScalingModeForTesting(int32_t mode);
  // Bytes of frame buffer the element holds now (pending or spare).
  size_t FrameBufferBytes() QX_EXCLUDES(frame_lock_);

 private:
  // Renderer.
  void InitGL();
  void CreateGLObjects();
  bool CreateShader(GLuint program, GLenum type, const char* source);
  void ReportProgramFailure(const char* what, const std::string& log);
  void CreateTextures(int32_t width, int32_t height);
  GLuint CreateTexture(int32_t width, int32_t height, int32_t unit);
  void UploadPlane(const uint8_t* data, GLenum unit, int32_t width, int32_t height, int32_t stride);
  void Render();
  void DrawYUV();
  void PaintFinished(int32_t result, uint32_t context_generation);
  void RecalculateViewGeomerty();

  // Frame hand-over.
  bool HasContext() const { return context_ != nullptr; }
  uint8_t* TakeFrame(const QxFrameLayout& layout, const uint8_t* y, const uint8_t* u, const uint8_t* v)
      QX_EXCLUDES(frame_lock_);
  void ReleasePendingFrame() QX_EXCLUDES(frame_lock_);
  void RetryHandOver(const QxFrameInfo& frame);
  void ApplyRotation(int32_t degrees);
  void MakeContextCurrent();

  const uint32_t uid_;
  char stream_mark_[kQxStreamMarkMaxBytes + 1];
  int32_t frame_width_ = 0;
  int32_t frame_height_ = 0;
  bool is_mirror_ = false;
  QxVideoRotation rotation_ = kQxVideoRotation_0;
  int32_t scaling_mode_ = kScalingFill;
  QxQuad vertices_{};
  pp::Size position_size_;
  pp::Size device_size_;
  const int32_t scale_;
  GLuint program_ = 0;
  GLuint texture_y_ = 0;
  GLuint texture_u_ = 0;
  GLuint texture_v_ = 0;
  bool is_painting_ = false;
  bool needs_repaint_ = false;
  // Pepper's OpenGL ES binding works; without it no frame is taken.
  bool gl_ready_ = false;
  // The program compiled and linked; nothing is drawn from a broken one.
  bool program_ready_ = false;
  bool program_failure_reported_ = false;
  // Tags each swap with the context it belongs to.
  uint32_t context_generation_ = 0;
  pp::CompletionCallbackFactory<PPApiRTCVideoInstance, pp::ThreadSafeThreadTraits> callback_factory_;
  std::unique_ptr<pp::Graphics3D> context_;

  // Read on engine threads without the lock. Set once, when the first
  // context exists; contexts are replaced without a gap.
  std::atomic<bool> has_context_{false};
  // Mirrors whether pending_frame_ holds a frame; written under frame_lock_.
  std::atomic<bool> frame_pending_{false};
  pp::Lock frame_lock_;
  std::unique_ptr<uint8_t[]> pending_frame_ QX_GUARDED_BY(frame_lock_);
  // The last frame's buffer once its planes are in the textures, kept for
  // the next frame: a steady stream allocates nothing. At most one buffer
  // exists at a time, pending or spare.
  std::unique_ptr<uint8_t[]> spare_frame_ QX_GUARDED_BY(frame_lock_);
  // The size of that one buffer.
  size_t frame_buffer_bytes_ QX_GUARDED_BY(frame_lock_) = 0;
};

#endif
