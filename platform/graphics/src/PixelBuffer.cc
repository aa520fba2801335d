/*
 * Implements CoreVideo pixel buffers as reference-counted heap objects that own zero-filled 32ARGB
 * memory with 64-byte-aligned rows. The base address is handed out only while the lock count is
 * positive. Locks and unlocks adjust that count atomically, and the size queries answer 0 for a
 * null buffer.
 */
#include <atomic>
#include <memory>
#include <new>

#include "CoreVideo/CVPixelBuffer.h"
#include "RefCount.h"

namespace {

constexpr size_t kBytesPerPixel = 4;
// Rows start on this boundary, as bitmap contexts like them; a reader that
// takes width x 4 for the row length shows the fault.
constexpr size_t kRowAlignment = 64;
// Far beyond any video frame, well inside what memory and size_t allow.
constexpr size_t kLongestSide = 16384;

bool AttributesAreValid(const ns::Value& attributes) { return attributes.isNull() || attributes.isDictionary(); }

}  // namespace

// Pixels in memory this object owns.
struct __CVBuffer {
  __CVBuffer(size_t width, size_t height, size_t bytes_per_row, std::unique_ptr<uint8_t[]> pixels)
      : width(width), height(height), bytes_per_row(bytes_per_row), pixels(std::move(pixels)) {}

  graphics::RefCount references;
  std::atomic<int32_t> locks{0};
  const size_t width;
  const size_t height;
  const size_t bytes_per_row;
  const std::unique_ptr<uint8_t[]> pixels;
};

CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height, OSType pixelFormatType,
                             const ns::Value& pixelBufferAttributes, CVPixelBufferRef* pixelBufferOut) {
  if (pixelBufferOut == nullptr) return kCVReturnInvalidArgument;
  *pixelBufferOut = nullptr;
  // The output is already null here, so every failure below leaves it null.
  if (allocator != kCFAllocatorDefault || !AttributesAreValid(pixelBufferAttributes)) return kCVReturnInvalidArgument;
  // Capping each side at 16384 keeps bytes_per_row * height at most 2^30 bytes, so nothing below
  // overflows.
  if (width == 0 || height == 0 || width > kLongestSide || height > kLongestSide) return kCVReturnInvalidArgument;
  if (pixelFormatType != kCVPixelFormatType_32ARGB) return kCVReturnInvalidPixelFormat;

  // Rounds width * 4 up to a multiple of 64: width 10 gives 40, rounded up to 64, and width 16
  // gives exactly 64.
  const size_t bytes_per_row = (width * kBytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  // The trailing () zero-fills the pixels, and nothrow turns an allocation failure into a null
  // pointer instead of an exception.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes_per_row * height]());
  if (!pixels) return kCVReturnAllocationFailed;
  *pixelBufferOut = new __CVBuffer(width, height, bytes_per_row, std::move(pixels));
  return kCVReturnSuccess;
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer) {
  if (buffer != nullptr) buffer->references.Retain();
  return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer) {
  if (buffer != nullptr && buffer->references.Release()) delete buffer;
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags) {
  if (buffer == nullptr || (lockFlags & ~CVOptionFlags{kCVPixelBufferLock_ReadOnly}) != 0) {
    return kCVReturnInvalidArgument;
  }
  // Read-only and writable locks count alike; the flag is only checked for validity.
  buffer->locks.fetch_add(1, std::memory_order_acq_rel);
  return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags) {
  if (buffer == nullptr || (unlockFlags & ~CVOptionFlags{kCVPixelBufferLock_ReadOnly}) != 0) {
    return kCVReturnInvalidArgument;
  }
  // The compare-exchange loop keeps concurrent unlocks from taking the count below zero; on
  // failure, locks is reloaded and checked again.
  int32_t locks = buffer->locks.load(std::memory_order_acquire);
  do {
    if (locks == 0) return kCVReturnError;  // an unlock without its lock
  } while (!buffer->locks.compare_exchange_weak(locks, locks - 1, std::memory_order_acq_rel));
  return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer) {
  // Without a lock the memory is not the caller's to touch; say so plainly.
  if (buffer == nullptr || buffer->locks.load(std::memory_order_acquire) == 0) return nullptr;
  return buffer->pixels.get();
}

// Rows are bytes_per_row apart, which can exceed width * 4.
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer) { return buffer != nullptr ? buffer->bytes_per_row : 0; }

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer) { return buffer != nullptr ? buffer->width : 0; }

size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer) { return buffer != nullptr ? buffer->height : 0; }
