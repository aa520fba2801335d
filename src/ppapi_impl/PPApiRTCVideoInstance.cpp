/*
 * Moves decoded frames from engine threads to the main thread and follows the view's size. An
 * engine thread that finds a 3D context and no frame in transit copies the three planes into one
 * buffer under frame_lock_ and posts OnGetFrame. The main thread uploads the planes, keeps the
 * buffer as the spare for the next frame, and draws, or defers the draw until the current swap
 * ends. While a frame is pending, later frames are dropped, so at most one buffer exists. A resize
 * or a lost context rebuilds the context and redraws.
 */
#include "PPApiRTCVideoInstance.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "ppapi/cpp/module.h"
#include "ppapi/lib/gl/gles2/gl2ext_ppapi.h"

namespace {

constexpr int32_t kHandOverRetryMs = 100;
constexpr char kGLInitFailed[] = "Unable to initialize GL PPAPI!";

// scale x length, kept within int32_t for absurd views.
int32_t DeviceLength(int32_t scale, int32_t length) {
  // For example, scale 2 and a width of 640 give 1280. The 64-bit product cannot overflow before
  // the clamp.
  const int64_t device = int64_t{scale} * length;
  return static_cast<int32_t>(std::clamp<int64_t>(device, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

PPApiRTCVideoInstance::PPApiRTCVideoInstance(PP_Instance instance, int32_t uid, const char* streamMark, int32_t scale)
    : pp::Instance(instance),
      pp::Graphics3DClient(this),
      uid_(static_cast<uint32_t>(uid)),
      scale_(scale),
      callback_factory_(this) {
  // A null mark is stored as an empty one.
  QxCopyStreamMark(stream_mark_, streamMark ? streamMark : "");
  pp::Module* module = pp::Module::Get();
  // Without a module or the GL binding, gl_ready_ stays false and no context is ever built, so no
  // frame is accepted.
  gl_ready_ = module && glInitializePPAPI(module->get_browser_interface());
  if (!gl_ready_) LogToConsole(PP_LOGLEVEL_ERROR, pp::Var(kGLInitFailed));
}

PPApiRTCVideoInstance::~PPApiRTCVideoInstance() {
  // GL calls on this thread must not name the context that goes now.
  if (context_ && glGetCurrentContextPPAPI() == context_->pp_resource()) glSetCurrentContextPPAPI(0);
}

void PPApiRTCVideoInstance::setIsMirror(bool mirror) {
  if (mirror == is_mirror_) return;
  is_mirror_ = mirror;
  RecalculateViewGeomerty();
}

void PPApiRTCVideoInstance::SetScalingModeForTesting(int32_t mode) {
  scaling_mode_ = mode;
  RecalculateViewGeomerty();
}

void PPApiRTCVideoInstance::DidChangeView(const pp::Rect& position, const pp::Rect& clip) {
  if (position.width() <= 0 || position.height() <= 0) return;
  // Moving the view without resizing it keeps the current context; only a new size rebuilds it.
  if (position.size() == position_size_) return;
  position_size_ = position.size();
  // Position sizes are in view units and the buffers are in device pixels, so a 320x240 view at
  // scale 2 renders 640x480.
  device_size_ = pp::Size(DeviceLength(scale_, position.width()), DeviceLength(scale_, position.height()));
  // Without the binding no context is made, so no frame is ever taken.
  if (!gl_ready_) return;
  InitGL();
  Render();
}

void PPApiRTCVideoInstance::Graphics3DContextLost() {
  if (!gl_ready_) return;
  InitGL();
  Render();
}

void PPApiRTCVideoInstance::OnGetFrameFromRTCThread(int32_t width, int32_t height, const uint8_t* y, const uint8_t* u,
                                                    const uint8_t* v, int32_t strideY, int32_t strideU,
                                                    int32_t strideV, int32_t rotation) {
  // The cheap test first: most frames of a busy stream stop here.
  if (!has_context_.load(std::memory_order_acquire) || frame_pending_.load(std::memory_order_acquire)) return;
  const std::optional<QxFrameLayout> layout = QxFrameLayout::Make(width, height, strideY, strideU, strideV);
  if (!layout || !y || !u || !v) return;
  // The check repeats under the lock, because two engine threads can both pass the atomic test and
  // only the first gets the buffer.
  const uint8_t* buffer = TakeFrame(*layout, y, u, v);
  if (!buffer) return;

  QxFrameInfo frame;
  frame.width = width;
  frame.height = height;
  frame.chroma_width = layout->chroma_width();
  frame.chroma_height = layout->chroma_height();
  // The plane pointers point into the pending buffer, which stays untouched until
  // ReleasePendingFrame runs on the main thread.
  frame.y_plane = buffer;
  frame.u_plane = buffer + layout->u_offset();
  frame.v_plane = buffer + layout->v_offset();
  frame.stride_y = strideY;
  frame.stride_u = strideU;
  frame.stride_v = strideV;
  frame.rotation = rotation;
  // The factory uses thread-safe traits, which is what allows the callback to be made here on an
  // engine thread.
  pp::Module::Get()->core()->CallOnMainThread(
      0, callback_factory_.NewCallback(&PPApiRTCVideoInstance::OnGetFrame, frame), 0);
}

// Copies the three planes into the pending frame (the spare buffer when it
// is large enough, else a new one); null when a frame became pending
// meanwhile or memory ran out.
uint8_t* PPApiRTCVideoInstance::TakeFrame(const QxFrameLayout& layout, const uint8_t* y, const uint8_t* u,
                                          const uint8_t* v) {
  pp::AutoLock lock(frame_lock_);
  if (pending_frame_) return nullptr;
  std::unique_ptr<uint8_t[]> buffer;
  // A kept buffer of 460800 bytes serves any frame that needs up to 460800 bytes. A frame needing
  // 921600 frees it and allocates a new one. A smaller frame keeps the larger size recorded.
  if (spare_frame_ && frame_buffer_bytes_ >= layout.total_bytes()) {
    buffer = std::move(spare_frame_);
  } else {
    spare_frame_.reset();
    // The size is zeroed first, so a failed allocation leaves no size recorded for a buffer that
    // does not exist.
    frame_buffer_bytes_ = 0;
    buffer.reset(new (std::nothrow) uint8_t[layout.total_bytes()]);
    if (!buffer) return nullptr;
    frame_buffer_bytes_ = layout.total_bytes();
  }
  std::memcpy(buffer.get(), y, layout.y_bytes());
  std::memcpy(buffer.get() + layout.u_offset(), u, layout.u_bytes());
  std::memcpy(buffer.get() + layout.v_offset(), v, layout.v_bytes());
  pending_frame_ = std::move(buffer);
  frame_pending_.store(true, std::memory_order_release);
  return pending_frame_.get();
}

size_t PPApiRTCVideoInstance::FrameBufferBytes() {
  pp::AutoLock lock(frame_lock_);
  return pending_frame_ || spare_frame_ ? frame_buffer_bytes_ : 0;
}

void PPApiRTCVideoInstance::ReleasePendingFrame() {
  pp::AutoLock lock(frame_lock_);
  // The uploaded buffer becomes the spare, and clearing the flag lets engine threads take the next
  // frame.
  spare_frame_ = std::move(pending_frame_);
  frame_pending_.store(false, std::memory_order_release);
}

void PPApiRTCVideoInstance::OnGetFrame(int32_t result, QxFrameInfo frame) {
  // context_ can be null after a rebuild whose new context failed, while has_context_ stays set.
  // In that case the frame waits and is tried again later.
  if (!HasContext()) {
    RetryHandOver(frame);
    return;
  }
  MakeContextCurrent();
  ApplyRotation(frame.rotation);
  // Textures are made anew on the first frame, after a rebuild has zeroed them, or when the frame
  // size changes. The quad also depends on the frame size, so it is recomputed.
  if (!texture_y_ || frame.width != frame_width_ || frame.height != frame_height_) {
    CreateTextures(frame.width, frame.height);
    frame_width_ = frame.width;
    frame_height_ = frame.height;
    RecalculateViewGeomerty();
  }
  // Units 0 to 2 match the samplers that DrawYUV sets for the Y, U and V planes.
  UploadPlane(frame.y_plane, GL_TEXTURE0, frame.width, frame.height, frame.stride_y);
  UploadPlane(frame.u_plane, GL_TEXTURE1, frame.chroma_width, frame.chroma_height, frame.stride_u);
  UploadPlane(frame.v_plane, GL_TEXTURE2, frame.chroma_width, frame.chroma_height, frame.stride_v);
  // From here the element takes the next frame.
  ReleasePendingFrame();
  // A swap is still in flight, so PaintFinished draws again when it ends.
  if (is_painting_) {
    needs_repaint_ = true;
  } else {
    Render();
  }
}

// The frame stays pending, so frames delivered meanwhile are dropped.
void PPApiRTCVideoInstance::RetryHandOver(const QxFrameInfo& frame) {
  // The frame's plane pointers stay valid across the delay because the buffer stays pending.
  pp::Module::Get()->core()->CallOnMainThread(
      kHandOverRetryMs, callback_factory_.NewCallback(&PPApiRTCVideoInstance::OnGetFrame, frame), 0);
}

void PPApiRTCVideoInstance::ApplyRotation(int32_t degrees) {
  if (degrees == rotation_) return;
  rotation_ = RotationFromDegrees(degrees);
  RecalculateViewGeomerty();
}

QxVideoRotation PPApiRTCVideoInstance::RotationFromDegrees(int32_t degrees) {
  switch (degrees) {
    case kQxVideoRotation_90:
    case kQxVideoRotation_180:
    // Degrees equal to an enumerator's value are returned as that enumerator.
    case kQxVideoRotation_270: return static_cast<QxVideoRotation>(degrees);
    default: return kQxVideoRotation_0;
  }
}

// This needs a context: every caller either checks HasContext first or has just created one.
void PPApiRTCVideoInstance::MakeContextCurrent() { glSetCurrentContextPPAPI(context_->pp_resource()); }
