#ifndef COREVIDEO_CVPIXELBUFFER_H_
#define COREVIDEO_CVPIXELBUFFER_H_

#include <cstddef>
#include <cstdint>

#include "CoreFoundation/CFBase.h"
#include "Foundation/Value.h"

// Pixel buffers in main memory, counted references. References, locks and
// the queries are callable from any thread; who writes the pixels while
// others read them is for the callers to agree. The type's name is the
// platform's, so headers that only declare it agree with this one.
struct __CVBuffer;
typedef struct __CVBuffer* CVPixelBufferRef;

typedef int32_t CVReturn;
enum : CVReturn {
  kCVReturnSuccess = 0,
  kCVReturnError = -6660,
  kCVReturnInvalidArgument = -6661,
  kCVReturnAllocationFailed = -6662,
  kCVReturnInvalidPixelFormat = -6680,
};

typedef uint32_t OSType;
enum : OSType {
  // Four bytes per pixel in memory: alpha, red, green, blue.
  kCVPixelFormatType_32ARGB = 0x00000020,
};

typedef uint64_t CVOptionFlags;
enum : CVOptionFlags {
  kCVPixelBufferLock_ReadOnly = 0x00000001,
};

// Keys of the creation attributes (a dictionary of flags).
inline constexpr char kCVPixelBufferCGImageCompatibilityKey[] = "CGImageCompatibility";
inline constexpr char kCVPixelBufferCGBitmapContextCompatibilityKey[] = "CGBitmapContextCompatibility";

// Makes a buffer of width x height pixels, zero-filled, rows padded for
// bitmap contexts. The attributes are a dictionary or null (ns::Value()).
// On success *pixelBufferOut holds the caller's reference.
CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height, OSType pixelFormatType,
                             const ns::Value& pixelBufferAttributes, CVPixelBufferRef* pixelBufferOut);
// Adds a reference and answers the buffer; null is ignored.
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
// Drops a reference; null is ignored.
void CVPixelBufferRelease(CVPixelBufferRef buffer);

// Locks may nest; every lock needs an unlock.
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags);
// The first row's first byte while the buffer is locked; null otherwise.
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);

#endif
