// The video element's drawing: its 3D context, the YUV program, the plane
// textures and the quad. Main thread only.

#include <cstdio>
#include <cstring>
#include <string>

#include "PPApiRTCVideoInstance.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/lib/gl/gles2/gl2ext_ppapi.h"

namespace {

// Chroma has coordinates of its own: an odd side's chroma plane has a
// sample for the pixel left over, so it reaches past the picture's edge,
// and chroma_scale maps the picture onto the part it covers.
constexpr char kVertexShader[] =
    "varying vec2 v_texCoord;                      \n"
    "varying vec2 v_chromaCoord;                   \n"
    "attribute vec4 a_position;                    \n"
    "attribute vec2 a_texCoord;                    \n"
    "uniform vec2 chroma_scale;                    \n"
    "void main()                                   \n"
    "{                                             \n"
    "    v_texCoord = a_texCoord;                  \n"
    "    v_chromaCoord = a_texCoord * chroma_scale;\n"
    "    gl_Position = a_position;                 \n"
    "}";

// The shader samples Y at the picture's coordinates and U and V at the chroma ones, each from a
// one-channel luminance texture read through r. It then subtracts fixed offsets, converts with
// color_matrix and writes an opaque pixel.
constexpr char kFragmentShader[] =
    "precision mediump float;                                   \n"
    "varying vec2 v_texCoord;                                   \n"
    "varying vec2 v_chromaCoord;                                \n"
    "uniform sampler2D y_texture;                               \n"
    "uniform sampler2D u_texture;                               \n"
    "uniform sampler2D v_texture;                               \n"
    "uniform mat3 color_matrix;                                 \n"
    "void main()                                                \n"
    "{                                                          \n"
    "  vec3 yuv;                                                \n"
    "  yuv.x = texture2D(y_texture, v_texCoord).r;              \n"
    "  yuv.y = texture2D(u_texture, v_chromaCoord).r;           \n"
    "  yuv.z = texture2D(v_texture, v_chromaCoord).r;           \n"
    "  vec3 rgb = color_matrix * (yuv - vec3(0.0625, 0.5, 0.5));\n"
    "  gl_FragColor = vec4(rgb, 1.0);                           \n"
    "}";

// ITU-R BT.601, limited range, column by column.
constexpr GLfloat kColorMatrix[9] = {
    1.1643828125f, 1.1643828125f,    1.1643828125f,  //
    0.0f,          -0.39176171875f,  2.017234375f,   //
    1.59602734375f, -0.81296875f,    0.0f,
};

// These are the planes' texture units. OnGetFrame uploads to GL_TEXTURE0, 1 and 2 in this same
// order.
constexpr int32_t kUnitY = 0;
constexpr int32_t kUnitU = 1;
constexpr int32_t kUnitV = 2;
// Four corners drawn as a triangle strip make the quad's two triangles.
constexpr GLsizei kQuadCorners = 4;
// Longer logs are cut: the buffer holds 1023 characters and the NUL.
constexpr size_t kInfoLogBytes = 1024;

// The share of a chroma plane's side that the picture covers: luma pixels
// 2i and 2i + 1 fall on chroma sample i. 1 for an even side.
GLfloat ChromaScale(int32_t luma_side) {
  // If a luma side of 5 has a chroma side of 3, the scale is 5 / 6. The picture's right edge then
  // falls 2.5 texels into the 3-texel chroma row.
  return static_cast<GLfloat>(luma_side) / static_cast<GLfloat>(2 * QxFrameLayout::ChromaSide(luma_side));
}

// The check wordings say what must hold.
void Check(bool holds, const char* wording) {
  // This only logs; each caller decides for itself whether to stop.
  if (!holds) std::fprintf(stderr, "PPApiRTCVideoInstance: check failed: %s\n", wording);
}

std::string ShaderLog(GLuint shader) {
  // The buffer is zero-filled, so a log that writes nothing gives an empty string.
  char log[kInfoLogBytes] = {};
  glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
  return log;
}

std::string ProgramLog(GLuint program) {
  char log[kInfoLogBytes] = {};
  glGetProgramInfoLog(program, sizeof(log), nullptr, log);
  return log;
}

}  // namespace

// DidChangeView sets a non-empty size before it calls this; without one, nothing changes.
void PPApiRTCVideoInstance::InitGL() {
  if (!position_size_.width() || !position_size_.height()) {
    Check(false, "position_size_.width() && position_size_.height()");
    return;
  }
  // Bumping the generation turns the old context's pending swap callback into a no-op. Clearing
  // is_painting_ lets the new context draw at once.
  is_painting_ = false;
  ++context_generation_;
  // The old context's objects go with it.
  context_.reset();
  // Names from the old context mean nothing in the new one. Zeroed textures make the next frame
  // create new ones.
  program_ = 0;
  program_ready_ = false;
  texture_y_ = texture_u_ = texture_v_ = 0;

  // The context is made at the view size and then resized to device pixels. It requests no alpha,
  // depth, stencil or multisampling.
  const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_ALPHA_SIZE,     0,
                                PP_GRAPHICS3DATTRIB_BLUE_SIZE,      8,
                                PP_GRAPHICS3DATTRIB_GREEN_SIZE,     8,
                                PP_GRAPHICS3DATTRIB_RED_SIZE,       8,
                                PP_GRAPHICS3DATTRIB_DEPTH_SIZE,     0,
                                PP_GRAPHICS3DATTRIB_STENCIL_SIZE,   0,
                                PP_GRAPHICS3DATTRIB_SAMPLES,        0,
                                PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS, 0,
                                PP_GRAPHICS3DATTRIB_WIDTH,          position_size_.width(),
                                PP_GRAPHICS3DATTRIB_HEIGHT,         position_size_.height(),
                                PP_GRAPHICS3DATTRIB_NONE};
  auto context = std::make_unique<pp::Graphics3D>(this, attributes);
  // On failure context_ stays null, while has_context_ keeps any earlier true value. OnGetFrame
  // then retries each hand-over until a later rebuild succeeds.
  if (context->is_null()) {
    Check(false, "!context_->is_null()");
    return;
  }
  context_ = std::move(context);
  // The flag is set once and never cleared; from here on, engine threads start copying frames.
  has_context_.store(true, std::memory_order_release);
  Check(context_->ResizeBuffers(device_size_.width(), device_size_.height()) == PP_OK,
        "context_->ResizeBuffers() == PP_OK");

  // The buffer is cleared to black before binding, so the element shows black until the first
  // frame arrives.
  MakeContextCurrent();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(0, 0, device_size_.width(), device_size_.height());
  // Binding ties the context to this instance, so its swaps show in the element.
  BindGraphics(*context_);
  Check(!glGetError(), "!GLES2GetError()");
  // Each context gets its own freshly compiled and linked program.
  CreateGLObjects();
}

void PPApiRTCVideoInstance::CreateGLObjects() {
  // Both shaders are compiled and the program linked even when one shader fails.
  program_ = glCreateProgram();
  const bool vertex_ok = CreateShader(program_, GL_VERTEX_SHADER, kVertexShader);
  const bool fragment_ok = CreateShader(program_, GL_FRAGMENT_SHADER, kFragmentShader);
  glLinkProgram(program_);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  Check(!glGetError(), "!GLES2GetError()");
  program_ready_ = vertex_ok && fragment_ok && linked == GL_TRUE;
  // A compile failure has already been reported, so a link log is reported only when both shaders
  // compiled.
  if (vertex_ok && fragment_ok && !program_ready_) ReportProgramFailure("link", ProgramLog(program_));
}

bool PPApiRTCVideoInstance::CreateShader(GLuint program, GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  // The whole text, its terminating NUL included.
  const GLint length = static_cast<GLint>(std::strlen(source) + 1);
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    // A shader that failed is still attached. The link then fails too and program_ready_ stays
    // false.
    ReportProgramFailure(type == GL_VERTEX_SHADER ? "vertex shader" : "fragment shader", ShaderLog(shader));
  }
  glAttachShader(program, shader);
  // It lives on while attached.
  glDeleteShader(shader);
  return compiled == GL_TRUE;
}

// Once per element: a broken program stays broken with every new context.
void PPApiRTCVideoInstance::ReportProgramFailure(const char* what, const std::string& log) {
  if (program_failure_reported_) return;
  program_failure_reported_ = true;
  // The message goes to the page's console at error level.
  LogToConsole(PP_LOGLEVEL_ERROR, pp::Var("Video renderer: " + std::string(what) + " failed: " + log));
}

void PPApiRTCVideoInstance::CreateTextures(int32_t width, int32_t height) {
  // A zero side keeps the current textures and chroma scale.
  if (width == 0 || height == 0) return;
  const GLuint existing[] = {texture_y_, texture_u_, texture_v_};
  // Each name is copied into the loop variable, so the members change only when the new textures
  // below are assigned.
  for (GLuint texture : existing) {
    if (texture) glDeleteTextures(1, &texture);
  }
  // Rows are tightly packed; otherwise GL would expect each row to start on a 4-byte boundary,
  // which a 3-byte chroma row does not.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  texture_y_ = CreateTexture(width, height, kUnitY);
  texture_u_ = CreateTexture(QxFrameLayout::ChromaSide(width), QxFrameLayout::ChromaSide(height), kUnitU);
  texture_v_ = CreateTexture(QxFrameLayout::ChromaSide(width), QxFrameLayout::ChromaSide(height), kUnitV);
  // Set with the sizes it follows: a new program always meets new textures.
  if (program_ready_) {
    glUseProgram(program_);
    // The uniform stays set in the program across draws, which is why DrawYUV never sets it.
    glUniform2f(glGetUniformLocation(program_, "chroma_scale"), ChromaScale(width), ChromaScale(height));
  }
}

GLuint PPApiRTCVideoInstance::CreateTexture(int32_t width, int32_t height, int32_t unit) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  Check(!glGetError(), "!GLES2GetError()");
  // The texture is left bound on its unit. UploadPlane relies on this, since it only selects the
  // unit before uploading.
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped wrapping together with no mipmaps lets textures of any size, not only powers of two,
  // be sampled in OpenGL ES 2.0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // This allocates storage only, with no data; UploadPlane fills it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
  Check(!glGetError(), "!GLES2GetError()");
  return texture;
}

// Rows wider than the plane are skipped by GL, never repacked here.
void PPApiRTCVideoInstance::UploadPlane(const uint8_t* data, GLenum unit, int32_t width, int32_t height,
                                        int32_t stride) {
  // A 640-wide plane with a stride of 704 reads 640 bytes per row and skips 64. The row length is
  // reset afterwards so later uploads are unaffected.
  const bool padded = stride != width;
  if (padded) glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
  glActiveTexture(unit);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
  if (padded) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void PPApiRTCVideoInstance::Render() {
  if (!HasContext()) return;
  if (is_painting_) {
    // A draw requested during a swap is only logged and dropped.
    Check(false, "!is_painting_");
    return;
  }
  is_painting_ = true;
  // This draw covers every repaint requested so far.
  needs_repaint_ = false;
  MakeContextCurrent();
  if (texture_y_ && program_ready_) {
    DrawYUV();
  } else {
    // Without textures or a working program, the element shows only the clear color.
    glClear(GL_COLOR_BUFFER_BIT);
  }
  pp::CompletionCallback painted =
      callback_factory_.NewCallback(&PPApiRTCVideoInstance::PaintFinished, context_generation_);
  const int32_t result = context_->SwapBuffers(painted);
  // Refused at once: the browser never runs the callback, so the flight
  // ends here.
  if (result != PP_OK_COMPLETIONPENDING) painted.Run(result);
}

void PPApiRTCVideoInstance::DrawYUV() {
  glUseProgram(program_);
  // The samplers are set on every draw to match kUnitY, kUnitU and kUnitV.
  glUniform1i(glGetUniformLocation(program_, "y_texture"), kUnitY);
  glUniform1i(glGetUniformLocation(program_, "u_texture"), kUnitU);
  glUniform1i(glGetUniformLocation(program_, "v_texture"), kUnitV);
  glUniformMatrix3fv(glGetUniformLocation(program_, "color_matrix"), 1, GL_FALSE, kColorMatrix);
  Check(!glGetError(), "!GLES2GetError()");

  // No alpha channel: whatever the quad leaves uncovered shows black.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);

  const GLint position = glGetAttribLocation(program_, "a_position");
  const GLint texture_coordinates = glGetAttribLocation(program_, "a_texCoord");
  Check(!glGetError(), "!GLES2GetError()");
  glEnableVertexAttribArray(position);
  // These are client-side arrays read during glDrawArrays. vertices_ is a member and the
  // coordinate tables are statics, so both outlive the draw.
  glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, vertices_.data());
  glEnableVertexAttribArray(texture_coordinates);
  glVertexAttribPointer(texture_coordinates, 2, GL_FLOAT, GL_FALSE, 0,
                        TextureCoordinatesForRotation(rotation_).data());
  Check(!glGetError(), "!GLES2GetError()");

  glDrawArrays(GL_TRIANGLE_STRIP, 0, kQuadCorners);
  Check(!glGetError(), "!GLES2GetError()");
}

void PPApiRTCVideoInstance::PaintFinished(int32_t result, uint32_t context_generation) {
  // A swap of a replaced context: the new context's flight is not its own.
  if (context_generation != context_generation_) return;
  is_painting_ = false;
  // A failed swap is not retried: a lost context is about to be replaced.
  if (needs_repaint_ && result == PP_OK) Render();
}

void PPApiRTCVideoInstance::RecalculateViewGeomerty() {
  // While the frame or the view is still empty, the previous quad is kept.
  if (std::optional<QxQuad> quad =
          QuadForFrame(frame_width_, frame_height_, rotation_, device_size_, scaling_mode_, is_mirror_)) {
    vertices_ = *quad;
  }
}

std::optional<PPApiRTCVideoInstance::QxQuad> PPApiRTCVideoInstance::QuadForFrame(
    int32_t frame_width, int32_t frame_height, QxVideoRotation rotation, const pp::Size& device_size,
    int32_t scaling_mode, bool mirror) {
  // A quarter turn swaps the sides the view must hold, so a 640x480 frame at 90 degrees is placed
  // as 480x640.
  const bool sideways = rotation == kQxVideoRotation_90 || rotation == kQxVideoRotation_270;
  const int32_t w = sideways ? frame_height : frame_width;
  const int32_t h = sideways ? frame_width : frame_height;
  if (w <= 0 || h <= 0 || device_size.IsEmpty()) return std::nullopt;

  const QxSize device{static_cast<float>(device_size.width()), static_cast<float>(device_size.height())};
  // For example, 640x480 in an 800x800 view fits as 800x600.
  QxRect fit = MakeRectWithAspectRatioInsideRect(QxSize{static_cast<float>(w), static_cast<float>(h)},
                                                 QxRect{0, 0, device.width, device.height});
  // A very thin picture can fit below one unit wide; 1x10000 in 100x100 gives 0.01. The factors
  // then come out at 1, so the quad covers the whole view.
  if (fit.width < 1) {
    fit.width = device.width;
    fit.height = device.height;
  }
  float x = 1;
  float y = 1;
  // In fill mode one fit side equals the view's, so one factor is 1 and the other pushes the
  // picture past the view. For 640x480 in 800x800, x = 800 / 600 = 1.333 and y = 1, giving a
  // 1067x800 picture with its sides cut off.
  if (scaling_mode == kScalingFill) {
    x = device.height / fit.height;
    y = device.width / fit.width;
  } else if (scaling_mode == kScalingFit) {
    x = fit.width / device.width;
    y = fit.height / device.height;
  }
  // Negating x swaps the left and right corners, which mirrors the picture.
  if (mirror) x = -x;
  // The coordinates are in clip space, where plus or minus 1 is the view's edge, and the corners
  // follow the header's order.
  return QxQuad{-x, -y, x, -y, -x, y, x, y};
}

QxRect PPApiRTCVideoInstance::MakeRectWithAspectRatioInsideRect(QxSize size, QxRect rect) {
  if (size.width < 1 || size.height < 1 || rect.width < 1 || rect.height < 1) return rect;
  const float ratio_w = size.width / rect.width;
  const float ratio_h = size.height / rect.height;
  QxRect result;
  // The side with the larger ratio limits the fit. For 640x480 in 800x800 the ratios are 0.8 and
  // 0.6, so the width stays 800 and the height becomes 480 / 0.8 = 600.
  if (ratio_w > ratio_h) {
    result.width = rect.width;
    result.height = size.height / ratio_w;
  } else {
    result.width = size.width / ratio_h;
    result.height = rect.height;
  }
  // The centring is computed in double; the example gives x = 0 and y = 100.
  result.x = static_cast<float>(double{rect.x} + (double{rect.width} - double{result.width}) * 0.5);
  result.y = static_cast<float>(double{rect.y} + (double{rect.height} - double{result.height}) * 0.5);
  return result;
}

const PPApiRTCVideoInstance::QxTextureCoordinates& PPApiRTCVideoInstance::TextureCoordinatesForRotation(
    QxVideoRotation rotation) {
  // Corners in quad order: bottom-left, bottom-right, top-left, top-right.
  static constexpr QxTextureCoordinates kUpright = {0, 1, 1, 1, 0, 0, 1, 0};
  // Each turn assigns the upright table's texture corners to different quad corners, so the
  // picture rotates while the quad stays as it is.
  static constexpr QxTextureCoordinates kQuarterClockwise = {1, 1, 1, 0, 0, 1, 0, 0};
  static constexpr QxTextureCoordinates kUpsideDown = {1, 0, 0, 0, 1, 1, 0, 1};
  static constexpr QxTextureCoordinates kQuarterCounterClockwise = {0, 0, 0, 1, 1, 0, 1, 1};
  switch (rotation) {
    case kQxVideoRotation_90: return kQuarterClockwise;
    case kQxVideoRotation_180: return kUpsideDown;
    case kQxVideoRotation_270: return kQuarterCounterClockwise;
    // Rotation 0, and any value without its own table, draws upright.
    default: return kUpright;
  }
}
