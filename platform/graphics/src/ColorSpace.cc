#include <cstring>

#include "CoreGraphics/CGColorSpace.h"
#include "RefCount.h"

// Every colour space here is RGB without conversion: pixels keep their values.
struct CGColorSpace {
  graphics::RefCount references;
};

CGColorSpaceRef CGColorSpaceCreateWithName(const char* name) {
  if (name == nullptr || std::strcmp(name, kCGColorSpaceGenericRGB) != 0) return nullptr;
  return new CGColorSpace();
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
  if (space != nullptr && space->references.Release()) delete space;
}
