// The video path's hot loops beside their physical baselines, at 1280 x 720
// and 1920 x 1080:
//   intake (on the engine thread) against a plain copy of the three planes
//   into a buffer of the same size;
//   hand-over and draw (on the main thread) against the bare GL calls the
//   same frame needs, on a second element's context of the same size;
//   the shader path's bare GL calls against the CPU-conversion alternative:
//   libyuv turns the frame into RGBA, one upload, one plain texture draw.

#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Pairing.h"
#include "VideoPage.h"

namespace {

struct FrameSize {
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{1280, 720}, {1920, 1080}};

// A page with two video elements of one size, each shown one frame: the
// first shows the frames, the second's context takes a baseline's bare GL,
// so that neither side disturbs the state the other left bound.
class TwoVideos {
 public:
  explicit TwoVideos(FrameSize size) : size_(size), frame_(picture::I420Picture::Quadrants(size.width, size.height)) {
    shown_ = page_.AddVideo(7, "Cam", size.width, size.height);
    spare_ = page_.AddVideo(8, "Cam", size.width, size.height);
    if (!ready()) return;
    for (const VideoPage::Video& video : {shown_, spare_}) {
      VideoPage::Deliver(video, frame_);
      page_.HandOver(video);
    }
  }

  bool ready() const { return shown_.element != nullptr && spare_.element != nullptr; }
  FrameSize size() const { return size_; }
  const picture::I420Picture& frame() const { return frame_; }
  const PPB_OpenGLES2* gl() { return page_.gl(); }

  // The shown element's intake, the call an engine thread makes.
  void Deliver() { VideoPage::Deliver(shown_, frame_); }
  // Runs the main thread until the frame taken in is drawn and swapped.
  void HandOver() { page_.HandOver(shown_); }
  PP_Resource shown_context() const { return page_.context(shown_); }
  PP_Resource spare_context() const { return page_.context(spare_); }

 private:
  VideoPage page_;
  FrameSize size_;
  picture::I420Picture frame_;
  VideoPage::Video shown_;
  VideoPage::Video spare_;
};

// Where an upload reads a frame's three planes, each without padding.
struct Planes {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
};

Planes PlanesOf(const picture::I420Picture& frame) { return {frame.data_y(), frame.data_u(), frame.data_v()}; }

// The uploads, draw and finish of the shader path issued straight to a
// context, with the program, textures and quad its element left bound.
class BareShaderPath {
 public:
  BareShaderPath(TwoVideos& page, PP_Resource context, Planes planes)
      : gl_(page.gl()), context_(context), size_(page.size()), planes_{planes.y, planes.u, planes.v} {}

  void Draw() {
    static constexpr GLenum kUnits[] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2};
    for (int i = 0; i < 3; ++i) {
      const int32_t shift = i == 0 ? 0 : 1;
      gl_->ActiveTexture(context_, kUnits[i]);
      gl_->TexSubImage2D(context_, GL_TEXTURE_2D, 0, 0, 0, size_.width >> shift, size_.height >> shift,
                         GL_LUMINANCE, GL_UNSIGNED_BYTE, planes_[i]);
    }
    gl_->Clear(context_, GL_COLOR_BUFFER_BIT);
    gl_->DrawArrays(context_, GL_TRIANGLE_STRIP, 0, 4);
    gl_->Finish(context_);
  }

 private:
  const PPB_OpenGLES2* gl_;
  PP_Resource context_;
  FrameSize size_;
  const uint8_t* planes_[3];
};

// Each repetition follows the upload and draw of the copy taken before, as
// in the real stream: ours hands its frame over to the element, the
// baseline's copy is drawn by bare GL on the spare element's context. Each
// copy thus lands in a buffer an upload has just read, and finds the
// caches as the other side does.
void FrameIntake(benchmark::State& state, FrameSize size) {
  TwoVideos page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  const picture::I420Picture& frame = page.frame();
  const size_t y_bytes = size_t(frame.stride_y()) * frame.height();
  const size_t uv_bytes = size_t(frame.stride_u()) * frame.chroma_height();
  std::vector<uint8_t> copy(y_bytes + 2 * uv_bytes);
  BareShaderPath draw_copy(page, page.spare_context(),
                           {copy.data(), copy.data() + y_bytes, copy.data() + y_bytes + uv_bytes});
  const auto plain_copy = [&] {
    std::memcpy(copy.data(), frame.data_y(), y_bytes);
    std::memcpy(copy.data() + y_bytes, frame.data_u(), uv_bytes);
    std::memcpy(copy.data() + y_bytes + uv_bytes, frame.data_v(), uv_bytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  };
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) {
        double timed = 0;
        for (int64_t i = 0; i < repetitions; ++i) {
          timed += bench::TimeLoop(1, [&] { page.Deliver(); });
          page.HandOver();
        }
        return timed;
      },
      [&](int64_t repetitions) {
        double timed = 0;
        for (int64_t i = 0; i < repetitions; ++i) {
          timed += bench::TimeLoop(1, plain_copy);
          draw_copy.Draw();
        }
        return timed;
      });
}

void HandOverAndDraw(benchmark::State& state, FrameSize size) {
  TwoVideos page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  BareShaderPath bare(page, page.spare_context(), PlanesOf(page.frame()));
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) {
        double timed = 0;
        for (int64_t i = 0; i < repetitions; ++i) {
          page.Deliver();
          timed += bench::TimeLoop(1, [&] { page.HandOver(); });
        }
        return timed;
      },
      [&](int64_t repetitions) { return bench::TimeLoop(repetitions, [&] { bare.Draw(); }); });
}

constexpr char kPlainVertexShader[] =
    "attribute vec2 position;\n"
    "varying vec2 coordinate;\n"
    "void main() {\n"
    "  coordinate = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);\n"
    "  gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";
constexpr char kPlainFragmentShader[] =
    "precision mediump float;\n"
    "varying vec2 coordinate;\n"
    "uniform sampler2D picture;\n"
    "void main() { gl_FragColor = texture2D(picture, coordinate); }\n";

GLuint CompileShader(const PPB_OpenGLES2* gl, PP_Resource context, GLenum type, const char* source) {
  const GLuint shader = gl->CreateShader(context, type);
  gl->ShaderSource(context, shader, 1, &source, nullptr);
  gl->CompileShader(context, shader);
  GLint compiled = GL_FALSE;
  gl->GetShaderiv(context, shader, GL_COMPILE_STATUS, &compiled);
  return compiled == GL_TRUE ? shader : 0;
}

// The alternative: libyuv converts on the CPU, one RGBA texture, a plain
// texture draw, on a context of its own.
class CpuConversionPath {
 public:
  CpuConversionPath(TwoVideos& page, PP_Resource context)
      : gl_(page.gl()), context_(context), size_(page.size()), frame_(page.frame()) {}

  // Answers what failed, or null.
  const char* Prepare() {
    const GLuint vertex = CompileShader(gl_, context_, GL_VERTEX_SHADER, kPlainVertexShader);
    const GLuint fragment = CompileShader(gl_, context_, GL_FRAGMENT_SHADER, kPlainFragmentShader);
    if (!vertex || !fragment) return "shader failed";
    const GLuint program = gl_->CreateProgram(context_);
    gl_->AttachShader(context_, program, vertex);
    gl_->AttachShader(context_, program, fragment);
    gl_->LinkProgram(context_, program);
    GLint linked = GL_FALSE;
    gl_->GetProgramiv(context_, program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return "program failed";
    gl_->UseProgram(context_, program);
    gl_->Uniform1i(context_, gl_->GetUniformLocation(context_, program, "picture"), 0);

    static constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLint position = gl_->GetAttribLocation(context_, program, "position");
    if (position < 0) return "no position attribute";
    gl_->BindBuffer(context_, GL_ARRAY_BUFFER, 0);
    gl_->EnableVertexAttribArray(context_, GLuint(position));
    gl_->VertexAttribPointer(context_, GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, kQuad);

    GLuint texture = 0;
    gl_->ActiveTexture(context_, GL_TEXTURE0);
    gl_->GenTextures(context_, 1, &texture);
    gl_->BindTexture(context_, GL_TEXTURE_2D, texture);
    gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_->TexImage2D(context_, GL_TEXTURE_2D, 0, GL_RGBA, size_.width, size_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    nullptr);
    rgba_.resize(size_t(RgbaStride()) * size_.height);
    return nullptr;
  }

  void Draw() {
    // libyuv names formats by 32-bit words: ABGR is R, G, B, A in memory.
    libyuv::I420ToABGR(frame_.data_y(), frame_.stride_y(), frame_.data_u(), frame_.stride_u(), frame_.data_v(),
                       frame_.stride_v(), rgba_.data(), RgbaStride(), size_.width, size_.height);
    gl_->TexSubImage2D(context_, GL_TEXTURE_2D, 0, 0, 0, size_.width, size_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba_.data());
    gl_->Clear(context_, GL_COLOR_BUFFER_BIT);
    gl_->DrawArrays(context_, GL_TRIANGLE_STRIP, 0, 4);
    gl_->Finish(context_);
  }

 private:
  int32_t RgbaStride() const { return size_.width * 4; }

  const PPB_OpenGLES2* gl_;
  PP_Resource context_;
  FrameSize size_;
  const picture::I420Picture& frame_;
  std::vector<uint8_t> rgba_;
};

// Our shader path against the alternative we did not take, so a ratio
// below 1 favours ours.
void ShaderPathVsCpuConversion(benchmark::State& state, FrameSize size) {
  TwoVideos page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  BareShaderPath shader(page, page.shown_context(), PlanesOf(page.frame()));
  CpuConversionPath cpu(page, page.spare_context());
  if (const char* failure = cpu.Prepare()) return state.SkipWithError(failure);
  bench::MeasurePair(
      state, [&](int64_t repetitions) { return bench::TimeLoop(repetitions, [&] { shader.Draw(); }); },
      [&](int64_t repetitions) { return bench::TimeLoop(repetitions, [&] { cpu.Draw(); }); });
}

// Every pair at every size.
const bool kRegistered = [] {
  using Measure = void (*)(benchmark::State&, FrameSize);
  const std::pair<const char*, Measure> pairs[] = {
      {"frame intake", &FrameIntake},
      {"hand-over and draw", &HandOverAndDraw},
      {"shader path vs CPU conversion", &ShaderPathVsCpuConversion},
  };
  for (const FrameSize size : kSizes) {
    for (const auto& [path, measure] : pairs) {
      const std::string name = std::string(path) + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
      benchmark::RegisterBenchmark(name.c_str(), [measure = measure, size](benchmark::State& state) {
        measure(state, size);
      })->Apply(bench::Paired);
    }
  }
  return true;
}();

}  // namespace
