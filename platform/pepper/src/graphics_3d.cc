/*
 * Creates and drives a browser 3D context through the cached graphics interface. When that
 * interface is missing, the object stays null and the calls answer PP_ERROR_NOINTERFACE instead of
 * reaching the browser.
 */
#include "ppapi/cpp/graphics_3d.h"

#include "interfaces.h"

namespace pp {

namespace {
const PPB_Graphics3D* Graphics3DInterface() { return internal::Get<PPB_Graphics3D>(PPB_GRAPHICS_3D_INTERFACE); }
}  // namespace

Graphics3D::Graphics3D(const InstanceHandle& instance, const int32_t attrib_list[]) {
  if (auto* graphics = Graphics3DInterface()) {
    // Adopts the reference that Create returns without adding another; a share context of 0 means
    // none.
    PassRefFromConstructor(graphics->Create(instance.pp_instance(), 0, attrib_list));
  }
}

int32_t Graphics3D::ResizeBuffers(int32_t width, int32_t height) {
  auto* graphics = Graphics3DInterface();
  if (!graphics) return PP_ERROR_NOINTERFACE;
  return graphics->ResizeBuffers(pp_resource(), width, height);
}

int32_t Graphics3D::SwapBuffers(const CompletionCallback& callback) {
  auto* graphics = Graphics3DInterface();
  if (!graphics) return PP_ERROR_NOINTERFACE;
  return graphics->SwapBuffers(pp_resource(), callback.pp_completion_callback());
}

}  // namespace pp
