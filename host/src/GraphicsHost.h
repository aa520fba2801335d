#ifndef HOST_GRAPHICS_HOST_H_
#define HOST_GRAPHICS_HOST_H_

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Gles2Interface.h"
#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_instance.h"
#include "ppapi/c/pp_resource.h"

namespace host {

class Graphics3DResource;
class Host;

// The browser's 3D graphics for plug-in elements: each context is real
// OpenGL ES on Mesa through EGL (Graphics3DResource), the plug-in's GL calls
// run on the context they name, a swap presents the back buffer as the
// element's visible image and completes later on the main thread. Main
// thread only.
class GraphicsHost {
 public:
  // An element's visible image: RGBA, top row first.
  struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    std::array<uint8_t, 4> Pixel(int32_t x, int32_t y) const;
  };

  struct Counters {
    uint64_t contexts_created = 0;
    uint64_t swaps = 0;            // accepted by SwapBuffers
    uint64_t swaps_refused = 0;    // refused while one was in flight
    uint64_t swaps_completed = 0;  // completion callbacks run
  };

  // Told, on the main thread, of the plug-in's texture uploads and of its
  // swaps: enough to follow a frame from upload to the screen.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void OnTextureUpload(PP_Resource context, int32_t width, int32_t height, const void* pixels) = 0;
    virtual void OnSwapPresented(PP_Resource context) = 0;
    virtual void OnSwapCompleted(PP_Resource context, int32_t result) = 0;
  };

  explicit GraphicsHost(Host* host) : host_(host) {}
  ~GraphicsHost();
  GraphicsHost(const GraphicsHost&) = delete;
  GraphicsHost& operator=(const GraphicsHost&) = delete;

  // "PPB_Graphics3D;1.0" and "PPB_OpenGLES2;1.0", or null when the host
  // offers no 3D graphics.
  const void* GetInterface(const char* name);
  // The element's context is lost: later calls on it fail, a swap in
  // flight completes with PP_ERROR_CONTEXT_LOST, then the element hears of
  // the loss.
  void LoseContext(PP_Instance instance);
  // Writes the element's visible image as PNG, first row at the top, making
  // the folders on the path that are not there yet; answers an error text,
  // or the empty text on success.
  std::string WriteSnapshot(PP_Instance instance, const std::string& path);

  // For tests and the page runner.
  // The front buffer of the context bound to the element; nullopt when none
  // is bound.
  std::optional<Image> ReadVisibleImage(PP_Instance instance);
  // false: the host offers no 3D interfaces (as a browser without GPU).
  void SetOffersGraphics(bool offers) { offers_graphics_ = offers; }
  // While held, swap completions wait; releasing posts them in order.
  void HoldSwaps(bool hold);
  // Posts the oldest held completion; false when none is held.
  bool ReleaseHeldSwap();
  // Every shader the plug-in compiles from now on fails.
  void SetShaderFault(bool fault) { shader_fault_ = fault; }
  bool shader_fault() const { return shader_fault_; }
  const Counters& counters() const { return counters_; }
  // How many swaps of the element's contexts so far showed a new frame: a
  // picture drawn after a texture upload.
  uint64_t FramesShown(PP_Instance instance) const;
  // Whether the element's visible picture was drawn reflected, as a mirror
  // shows it (Graphics3DResource::front_reflected); nullopt when no context
  // is bound or it shows no picture the host can judge.
  std::optional<bool> ShowsReflected(PP_Instance instance);
  // How often the plug-in called a GL function ("TexSubImage2D").
  uint64_t GlCallCount(std::string_view function) const;
  // One observer at a time; null stops the reports.
  void SetObserver(Observer* observer) { observer_ = observer; }
  Observer* observer() const { return observer_; }

  // For the interfaces.
  PP_Resource CreateContext(PP_Instance instance, const int32_t attrib_list[]);
  Graphics3DResource* Context(PP_Resource resource) const;
  // Counts the call; the context made current, or null when the call must
  // do nothing.
  Graphics3DResource* ContextForCall(PP_Resource resource, Gles2Function function);
  int32_t SwapBuffers(PP_Resource resource, PP_CompletionCallback callback);
  void CompleteSwap(PP_Resource resource, PP_CompletionCallback callback, int32_t result);

 private:
  struct HeldSwap {
    PP_Resource resource;
    PP_CompletionCallback completion;
  };
  void PostCompletion(const HeldSwap& swap);

  Host* host_;
  bool offers_graphics_ = true;
  bool hold_swaps_ = false;
  bool shader_fault_ = false;
  std::vector<HeldSwap> held_swaps_;
  Counters counters_;
  std::map<PP_Instance, uint64_t> frames_shown_;
  Observer* observer_ = nullptr;
  std::array<uint64_t, static_cast<size_t>(Gles2Function::kCount)> gl_calls_{};
};

}  // namespace host

#endif
