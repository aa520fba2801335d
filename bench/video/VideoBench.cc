// The video path's hot loops beside their physical baselines, at 1280 x 720
// and 1920 x 1080:
//   intake (on the engine thread) against a plain copy of the three planes
//   into a buffer of the same size;
//   hand-over and draw (on the main thread) against the bare GL calls the
//   same frame needs on the same context;
//   the shader path's bare GL calls against the CPU-conversion alternative:
//   libyuv turns the frame into RGBA, one upload, one plain texture draw.

#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>

#include <cstring>
#include <string>
#include <vector>

#include "VideoPage.h"

namespace {

struct FrameSize {
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{1280, 720}, {1920, 1080}};

// A page with one video element, showing frames of one size and drawn once.
class OneVideo {
 public:
  explicit OneVideo(FrameSize size) : frame_(picture::I420Picture::Quadrants(size.width, size.height)) {
    video_ = page_.AddVideo(7, "Cam", size.width, size.height);
    if (!ready()) return;
    Deliver();
    HandOver();
  }

  bool ready() const { return video_.element != nullptr; }
  void Deliver() { VideoPage::Deliver(video_, frame_); }
  void HandOver() { page_.HandOver(video_); }
  const picture::I420Picture& frame() const { return frame_; }
  const PPB_OpenGLES2* gl() { return page_.gl(); }
  PP_Resource context() const { return page_.context(video_); }

 private:
  VideoPage page_;
  picture::I420Picture frame_;
  VideoPage::Video video_;
};

size_t FrameBytes(FrameSize size) { return size_t(size.width) * size.height * 3 / 2; }

// Each iteration starts as the real stream leaves it: the previous frame
// just uploaded and drawn, with what that did to the caches.
void FrameIntake(benchmark::State& state, FrameSize size) {
  OneVideo page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  for (auto _ : state) {
    page.Deliver();
    state.PauseTiming();
    page.HandOver();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes(size)));
}

void FrameIntakeBaseline(benchmark::State& state, FrameSize size) {
  OneVideo page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  const picture::I420Picture& frame = page.frame();
  const size_t y_bytes = size_t(frame.stride_y()) * frame.height();
  const size_t uv_bytes = size_t(frame.stride_u()) * frame.chroma_height();
  std::vector<uint8_t> copy(y_bytes + 2 * uv_bytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.data_y(), y_bytes);
    std::memcpy(copy.data() + y_bytes, frame.data_u(), uv_bytes);
    std::memcpy(copy.data() + y_bytes + uv_bytes, frame.data_v(), uv_bytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    state.PauseTiming();
    page.Deliver();
    page.HandOver();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes(size)));
}

void HandOverAndDraw(benchmark::State& state, FrameSize size) {
  OneVideo page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  for (auto _ : state) {
    state.PauseTiming();
    page.Deliver();
    state.ResumeTiming();
    page.HandOver();
  }
}

// The uploads, draw and finish of the shader path issued straight to the
// element's context, with the program, textures and quad it left bound.
void BareShaderPath(benchmark::State& state, FrameSize size) {
  OneVideo page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  const PPB_OpenGLES2* gl = page.gl();
  const PP_Resource context = page.context();
  const picture::I420Picture& frame = page.frame();
  const GLenum units[] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2};
  const uint8_t* planes[] = {frame.data_y(), frame.data_u(), frame.data_v()};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const int32_t shift = i == 0 ? 0 : 1;
      gl->ActiveTexture(context, units[i]);
      gl->TexSubImage2D(context, GL_TEXTURE_2D, 0, 0, 0, size.width >> shift, size.height >> shift, GL_LUMINANCE,
                        GL_UNSIGNED_BYTE, planes[i]);
    }
    gl->Clear(context, GL_COLOR_BUFFER_BIT);
    gl->DrawArrays(context, GL_TRIANGLE_STRIP, 0, 4);
    gl->Finish(context);
  }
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
// texture draw.
void CpuConversionPath(benchmark::State& state, FrameSize size) {
  OneVideo page(size);
  if (!page.ready()) return state.SkipWithError("no video element");
  const PPB_OpenGLES2* gl = page.gl();
  const PP_Resource context = page.context();
  const picture::I420Picture& frame = page.frame();

  const GLuint vertex = CompileShader(gl, context, GL_VERTEX_SHADER, kPlainVertexShader);
  const GLuint fragment = CompileShader(gl, context, GL_FRAGMENT_SHADER, kPlainFragmentShader);
  if (!vertex || !fragment) return state.SkipWithError("shader failed");
  const GLuint program = gl->CreateProgram(context);
  gl->AttachShader(context, program, vertex);
  gl->AttachShader(context, program, fragment);
  gl->LinkProgram(context, program);
  GLint linked = GL_FALSE;
  gl->GetProgramiv(context, program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return state.SkipWithError("program failed");
  gl->UseProgram(context, program);
  gl->Uniform1i(context, gl->GetUniformLocation(context, program, "picture"), 0);

  static constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  const GLint position = gl->GetAttribLocation(context, program, "position");
  if (position < 0) return state.SkipWithError("no position attribute");
  gl->BindBuffer(context, GL_ARRAY_BUFFER, 0);
  gl->EnableVertexAttribArray(context, GLuint(position));
  gl->VertexAttribPointer(context, GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, kQuad);

  GLuint texture = 0;
  gl->ActiveTexture(context, GL_TEXTURE0);
  gl->GenTextures(context, 1, &texture);
  gl->BindTexture(context, GL_TEXTURE_2D, texture);
  gl->TexParameteri(context, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->TexParameteri(context, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->TexParameteri(context, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->TexParameteri(context, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl->TexImage2D(context, GL_TEXTURE_2D, 0, GL_RGBA, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

  const int32_t rgba_stride = size.width * 4;
  std::vector<uint8_t> rgba(size_t(rgba_stride) * size.height);
  for (auto _ : state) {
    // libyuv names formats by 32-bit words: ABGR is R, G, B, A in memory.
    libyuv::I420ToABGR(frame.data_y(), frame.stride_y(), frame.data_u(), frame.stride_u(), frame.data_v(),
                       frame.stride_v(), rgba.data(), rgba_stride, size.width, size.height);
    gl->TexSubImage2D(context, GL_TEXTURE_2D, 0, 0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      rgba.data());
    gl->Clear(context, GL_COLOR_BUFFER_BIT);
    gl->DrawArrays(context, GL_TRIANGLE_STRIP, 0, 4);
    gl->Finish(context);
  }
}

std::string Name(const char* path, FrameSize size, const char* side) {
  return std::string(path) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + "/" + side;
}

// Every pair at every size; the ratio table matches "/ours" to "/baseline".
const bool kRegistered = [] {
  using Measure = void (*)(benchmark::State&, FrameSize);
  struct Pair {
    const char* path;
    Measure ours;
    Measure baseline;
    // Intake is timed between untimed hand-overs a hundred times longer;
    // a fixed count keeps the run short.
    int64_t iterations = 0;
  };
  // The CPU-conversion pair measures our shader path against the
  // alternative we did not take, so a ratio below 1 favours ours.
  const Pair pairs[] = {
      {"frame intake", &FrameIntake, &FrameIntakeBaseline, 400},
      {"hand-over and draw", &HandOverAndDraw, &BareShaderPath},
      {"shader path vs CPU conversion", &BareShaderPath, &CpuConversionPath},
  };
  for (const FrameSize size : kSizes) {
    for (const Pair& pair : pairs) {
      for (const auto& [side, measure] : {std::pair{"ours", pair.ours}, std::pair{"baseline", pair.baseline}}) {
        benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(
            Name(pair.path, size, side).c_str(),
            [measure = measure, size](benchmark::State& state) { measure(state, size); });
        benchmark->Unit(benchmark::kMicrosecond)->UseRealTime();
        if (pair.iterations) benchmark->Iterations(pair.iterations);
      }
    }
  }
  return true;
}();

}  // namespace
