#ifndef COREGRAPHICS_CGBITMAPCONTEXT_H_
#define COREGRAPHICS_CGBITMAPCONTEXT_H_

#include <cstddef>
#include <cstdint>

#include "CoreGraphics/CGColorSpace.h"

// Drawing destinations, counted references. A context is drawn into by one
// thread at a time; its references may be dropped on any thread.
struct CGContext;
typedef struct CGContext* CGContextRef;

typedef uint32_t CGBitmapInfo;
// How a pixel's bytes hold alpha. With "none, skip first" a pixel is four
// bytes in memory: one unused, then red, green, blue.
enum CGImageAlphaInfo : uint32_t {
  kCGImageAlphaNoneSkipFirst = 6,
};

// A context that draws into the caller's memory: height rows of width
// pixels, rows bytesPerRow apart, the first row the top of the picture.
// The memory must outlive the context. Only 8 bits per component, an RGB
// colour space and kCGImageAlphaNoneSkipFirst are drawn here; anything else,
// null data, an empty size or rows too short for their pixels give null.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
// Drops a reference; null is ignored.
void CGContextRelease(CGContextRef context);

#endif
