/*
 * Serves the plug-in's 3D interface: the free PPB_Graphics3D functions find the current host's
 * GraphicsHost and forward to it, and contexts live as Graphics3DResource objects in the host's
 * resource table. A swap presents the back buffer, marks the context pending and wraps the
 * plug-in's callback in a heap SwapCompletion, which is either posted to the main loop or kept in
 * held_swaps_ until released. When that completion runs, SwapCompletion::Run hands control back to
 * CompleteSwap, which clears the pending flag and runs the plug-in's callback. Losing a context
 * flushes its held swaps before the plug-in is told.
 */
#include "GraphicsHost.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "EglDisplay.h"
#include "Graphics3DResource.h"
#include "Host.h"
#include "PngFile.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppp_graphics_3d.h"

namespace host {

namespace {

// Host::Current is null outside a Host's lifetime, so every caller checks the result and fails or
// answers 0.
GraphicsHost* Graphics() {
  Host* host = Host::Current();
  return host ? host->graphics() : nullptr;
}

// What a swap's completion carries until it runs: the context it belongs
// to and the plug-in's callback.
struct SwapCompletion {
  PP_Resource resource;
  PP_CompletionCallback callback;

  // Takes back ownership of the record made in SwapBuffers, so it is freed on each path. An
  // aborted result or a vanished host skips CompleteSwap and hands the plug-in PP_ERROR_ABORTED
  // directly; otherwise CompleteSwap decides the final result.
  static void Run(void* user_data, int32_t result) {
    std::unique_ptr<SwapCompletion> swap(static_cast<SwapCompletion*>(user_data));
    GraphicsHost* graphics = Graphics();
    if (result == PP_ERROR_ABORTED || !graphics) {
      PP_RunCompletionCallback(&swap->callback, PP_ERROR_ABORTED);
      return;
    }
    graphics->CompleteSwap(swap->resource, swap->callback, result);
  }
};

struct ContextAttributes {
  int32_t width = 0;
  int32_t height = 0;
  bool alpha = false;
};

// Reads key, value pairs up to the NONE key; a null list keeps the defaults of 0 by 0 without
// alpha, and a repeated key keeps its last value. For example {WIDTH, 320, HEIGHT, 200,
// ALPHA_SIZE, 8, NONE} gives 320 by 200 with alpha; any alpha size above 0 counts.
ContextAttributes ParseAttributes(const int32_t attrib_list[]) {
  ContextAttributes attributes;
  for (const int32_t* at = attrib_list; at && at[0] != PP_GRAPHICS3DATTRIB_NONE; at += 2) {
    switch (at[0]) {
      case PP_GRAPHICS3DATTRIB_WIDTH: attributes.width = at[1]; break;
      case PP_GRAPHICS3DATTRIB_HEIGHT: attributes.height = at[1]; break;
      case PP_GRAPHICS3DATTRIB_ALPHA_SIZE: attributes.alpha = at[1] > 0; break;
      default: break;  // the buffers are always 8 bits a colour, with no depth or stencil
    }
  }
  return attributes;
}

// PPB_Graphics3D
int32_t Graphics3D_GetAttribMaxValue(PP_Resource, int32_t, int32_t*) { return PP_ERROR_NOTSUPPORTED; }

PP_Resource Graphics3D_Create(PP_Instance instance, PP_Resource, const int32_t attrib_list[]) {
  GraphicsHost* graphics = Graphics();
  return graphics ? graphics->CreateContext(instance, attrib_list) : 0;
}

PP_Bool Graphics3D_IsGraphics3D(PP_Resource resource) {
  GraphicsHost* graphics = Graphics();
  return PP_FromBool(graphics && graphics->Context(resource));
}

// Overwrites each listed value slot in place: colour sizes answer 8, alpha 8 or 0 from the choice
// made at creation, and keys the host does not model answer 0.
int32_t Graphics3D_GetAttribs(PP_Resource resource, int32_t attrib_list[]) {
  GraphicsHost* graphics = Graphics();
  Graphics3DResource* context = graphics ? graphics->Context(resource) : nullptr;
  if (!context) return PP_ERROR_BADRESOURCE;
  for (int32_t* at = attrib_list; at && at[0] != PP_GRAPHICS3DATTRIB_NONE; at += 2) {
    switch (at[0]) {
      case PP_GRAPHICS3DATTRIB_WIDTH: at[1] = context->width(); break;
      case PP_GRAPHICS3DATTRIB_HEIGHT: at[1] = context->height(); break;
      case PP_GRAPHICS3DATTRIB_ALPHA_SIZE: at[1] = context->alpha() ? 8 : 0; break;
      case PP_GRAPHICS3DATTRIB_RED_SIZE:
      case PP_GRAPHICS3DATTRIB_GREEN_SIZE:
      case PP_GRAPHICS3DATTRIB_BLUE_SIZE: at[1] = 8; break;
      default: at[1] = 0; break;
    }
  }
  return PP_OK;
}

int32_t Graphics3D_SetAttribs(PP_Resource, const int32_t[]) { return PP_ERROR_NOTSUPPORTED; }

int32_t Graphics3D_GetError(PP_Resource resource) {
  GraphicsHost* graphics = Graphics();
  Graphics3DResource* context = graphics ? graphics->Context(resource) : nullptr;
  if (!context) return PP_ERROR_BADRESOURCE;
  return context->lost() ? PP_ERROR_CONTEXT_LOST : PP_OK;
}

// Sizes from 1 up to and including kMaxBufferSize are accepted on each side; if the context cannot
// be made current, nothing is resized.
int32_t Graphics3D_ResizeBuffers(PP_Resource resource, int32_t width, int32_t height) {
  GraphicsHost* graphics = Graphics();
  Graphics3DResource* context = graphics ? graphics->Context(resource) : nullptr;
  if (!context) return PP_ERROR_BADRESOURCE;
  if (context->lost()) return PP_ERROR_CONTEXT_LOST;
  if (width < 1 || height < 1 || width > Graphics3DResource::kMaxBufferSize ||
      height > Graphics3DResource::kMaxBufferSize) {
    return PP_ERROR_BADARGUMENT;
  }
  if (!context->MakeCurrent()) return PP_ERROR_FAILED;
  context->Resize(width, height);
  return PP_OK;
}

int32_t Graphics3D_SwapBuffers(PP_Resource resource, PP_CompletionCallback callback) {
  GraphicsHost* graphics = Graphics();
  return graphics ? graphics->SwapBuffers(resource, callback) : PP_ERROR_BADRESOURCE;
}

const PPB_Graphics3D kGraphics3D = {&Graphics3D_GetAttribMaxValue, &Graphics3D_Create,     &Graphics3D_IsGraphics3D,
                                    &Graphics3D_GetAttribs,        &Graphics3D_SetAttribs, &Graphics3D_GetError,
                                    &Graphics3D_ResizeBuffers,     &Graphics3D_SwapBuffers};

}  // namespace

// Out-of-range coordinates give transparent black. Rows are width*4 bytes, so in a 4-wide image
// pixel (1, 2) starts at (2*4+1)*4 = 36; the size_t cast keeps y*width from overflowing int.
std::array<uint8_t, 4> GraphicsHost::Image::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Held completions were never posted, so they run here with PP_ERROR_ABORTED; SwapCompletion::Run
// then frees each record and passes the abort on without calling back into this object.
GraphicsHost::~GraphicsHost() {
  // The plug-in's callbacks still free what they hold.
  for (HeldSwap& swap : held_swaps_) PP_RunCompletionCallback(&swap.completion, PP_ERROR_ABORTED);
}

// When offers_graphics_ is false, both 3D names answer null, so the plug-in finds no 3D support.
const void* GraphicsHost::GetInterface(const char* name) {
  if (!offers_graphics_ || !name) return nullptr;
  const std::string_view wanted(name);
  if (wanted == PPB_GRAPHICS_3D_INTERFACE) return &kGraphics3D;
  if (wanted == PPB_OPENGLES2_INTERFACE) return Gles2Interface();
  return nullptr;
}

// A dead instance gets 0 before its attributes are read; the counter moves only for a context that
// was made, and the resource table takes ownership and returns its id.
PP_Resource GraphicsHost::CreateContext(PP_Instance instance, const int32_t attrib_list[]) {
  if (!host_->IsAlive(instance)) return 0;
  const ContextAttributes attributes = ParseAttributes(attrib_list);
  std::unique_ptr<Graphics3DResource> context = Graphics3DResource::Create(
      instance, EglDisplay::Get(), attributes.width, attributes.height, attributes.alpha);
  if (!context) return 0;
  ++counters_.contexts_created;
  return host_->resources().Add(std::move(context));
}

Graphics3DResource* GraphicsHost::Context(PP_Resource resource) const {
  return host_->resources().GetAs<Graphics3DResource>(resource, Resource::Type::kGraphics3D);
}

// The call is counted before any check, so GlCallCount includes calls that then do nothing on an
// unknown, lost or non-current context.
Graphics3DResource* GraphicsHost::ContextForCall(PP_Resource resource, Gles2Function function) {
  ++gl_calls_[static_cast<size_t>(function)];
  Graphics3DResource* context = Context(resource);
  if (!context || context->lost() || !context->MakeCurrent()) return nullptr;
  return context;
}

// Checks run in this order: unknown context, lost context, missing callback, swap already in
// flight, MakeCurrent failure. The pending flag set below is cleared only in CompleteSwap, so a
// second swap on the same context before then is refused and counted.
int32_t GraphicsHost::SwapBuffers(PP_Resource resource, PP_CompletionCallback callback) {
  Graphics3DResource* context = Context(resource);
  if (!context) return PP_ERROR_BADRESOURCE;
  if (context->lost()) return PP_ERROR_CONTEXT_LOST;
  // The main thread cannot block for the swap.
  if (!callback.func) return PP_ERROR_BADARGUMENT;
  if (context->swap_pending()) {
    ++counters_.swaps_refused;
    return PP_ERROR_INPROGRESS;
  }
  if (!context->MakeCurrent()) return PP_ERROR_FAILED;
  if (context->Present()) ++frames_shown_[context->instance()];
  context->set_swap_pending(true);
  ++counters_.swaps;
  if (observer_) observer_->OnSwapPresented(resource);
  // The heap record travels with the wrapped completion and is freed by SwapCompletion::Run
  // whenever that completion runs.
  HeldSwap swap{resource, PP_MakeCompletionCallback(&SwapCompletion::Run, new SwapCompletion{resource, callback})};
  if (hold_swaps_) {
    held_swaps_.push_back(swap);
  } else {
    PostCompletion(swap);
  }
  return PP_OK_COMPLETIONPENDING;
}

void GraphicsHost::PostCompletion(const HeldSwap& swap) { host_->main_loop().PostCallback(0, swap.completion, PP_OK); }

// A context gone from the table turns the result into PP_ERROR_ABORTED, and a lost one into
// PP_ERROR_CONTEXT_LOST. Clearing the pending flag before the callback lets the plug-in start its
// next swap from inside it. The observer hears the result before the plug-in does.
void GraphicsHost::CompleteSwap(PP_Resource resource, PP_CompletionCallback callback, int32_t result) {
  Graphics3DResource* context = Context(resource);
  if (!context) {
    result = PP_ERROR_ABORTED;
  } else {
    context->set_swap_pending(false);
    if (context->lost()) result = PP_ERROR_CONTEXT_LOST;
  }
  if (observer_) observer_->OnSwapCompleted(resource, result);
  PP_RunCompletionCallback(&callback, result);
  ++counters_.swaps_completed;
}

// Moving the list out before posting leaves held_swaps_ empty and posts the completions oldest
// first; holding again affects only later swaps.
void GraphicsHost::HoldSwaps(bool hold) {
  hold_swaps_ = hold;
  if (hold) return;
  std::vector<HeldSwap> released;
  released.swap(held_swaps_);
  for (const HeldSwap& swap : released) PostCompletion(swap);
}

bool GraphicsHost::ReleaseHeldSwap() {
  if (held_swaps_.empty()) return false;
  const HeldSwap oldest = held_swaps_.front();
  held_swaps_.erase(held_swaps_.begin());
  PostCompletion(oldest);
  return true;
}

// Acts only on the context bound to the element; if none is bound or it is already lost, nothing
// happens. Its held swaps are posted even while holding, so CompleteSwap gives them
// PP_ERROR_CONTEXT_LOST, while other contexts' swaps stay held in their order.
void GraphicsHost::LoseContext(PP_Instance instance) {
  const PP_Resource resource = host_->BoundGraphics(instance);
  Graphics3DResource* context = Context(resource);
  if (!context || context->lost()) return;
  context->MarkLost();
  // Its swap in flight completes first, then the element hears of the loss.
  std::vector<HeldSwap> kept;
  for (const HeldSwap& swap : held_swaps_) {
    if (swap.resource == resource) {
      PostCompletion(swap);
    } else {
      kept.push_back(swap);
    }
  }
  held_swaps_.swap(kept);
  // The task captures the Host rather than this and rechecks the instance, because the element may
  // be removed before the task runs; a plug-in without PPP_Graphics3D is not told.
  Host* host = host_;
  host_->main_loop().PostTask(0, [host, instance] {
    if (!host->IsAlive(instance)) return;
    auto* client = static_cast<const PPP_Graphics3D*>(host->GetPluginInterface(PPP_GRAPHICS_3D_INTERFACE));
    if (client) client->Graphics3DContextLost(instance);
  });
}

std::optional<GraphicsHost::Image> GraphicsHost::ReadVisibleImage(PP_Instance instance) {
  Graphics3DResource* context = Context(host_->BoundGraphics(instance));
  if (!context) return std::nullopt;
  Image image{context->width(), context->height(), context->ReadFront()};
  if (image.rgba.empty()) return std::nullopt;
  return image;
}

// Success is the empty text. create_directories answers false without an error when the folder
// already exists, so only a set error fails. "shots/a.png" makes "shots", while "a.png" has no
// folder and skips this step.
std::string GraphicsHost::WriteSnapshot(PP_Instance instance, const std::string& path) {
  const std::optional<Image> image = ReadVisibleImage(instance);
  if (!image) return "the element shows no image";
  // A scenario names where its pictures go; the folder need not be there yet.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (std::error_code error; !folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
    return "cannot make the folder " + folder.string() + " for " + path + ": " + error.message();
  }
  return WriteRgbaPng(path, image->width, image->height, image->rgba);
}

std::optional<bool> GraphicsHost::ShowsReflected(PP_Instance instance) {
  const Graphics3DResource* context = Context(host_->BoundGraphics(instance));
  return context ? context->front_reflected() : std::nullopt;
}

uint64_t GraphicsHost::FramesShown(PP_Instance instance) const {
  const auto found = frames_shown_.find(instance);
  return found == frames_shown_.end() ? 0 : found->second;
}

// An unknown name maps to kCount and answers 0 rather than indexing past the table.
uint64_t GraphicsHost::GlCallCount(std::string_view function) const {
  const Gles2Function found = Gles2FunctionByName(function);
  return found == Gles2Function::kCount ? 0 : gl_calls_[static_cast<size_t>(found)];
}

}  // namespace host
