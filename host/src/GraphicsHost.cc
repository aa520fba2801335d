#include "GraphicsHost.h"

namespace host {

const void* GraphicsHost::GetInterface(const char*) { return nullptr; }

void GraphicsHost::LoseContext(PP_Instance) {}

std::string GraphicsHost::WriteSnapshot(PP_Instance, const std::string&) {
  return "the element shows no image";
}

}  // namespace host
