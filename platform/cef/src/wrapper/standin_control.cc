/*
 * Exposes loading and unloading of the framework library as free functions that pass straight to
 * FrameworkLibrary.
 */
#include "control/cef_standin_control.h"

#include "src/wrapper/framework_library.h"

namespace cef_standin {

bool LoadFramework(const std::string& path) {
  return cef_wrapper::FrameworkLibrary::Load(path);
}

void UnloadFramework() { cef_wrapper::FrameworkLibrary::Unload(); }

}  // namespace cef_standin
