/*
 * Draws a bitmap image into a new 32-bit ARGB pixel buffer through a bitmap context laid over the
 * buffer's locked memory, and reads single pixels back from a locked buffer.
 */
#include "PixelBufferWithImage.h"

#include "AppKit/GraphicsContext.h"
#include "CoreGraphics/CoreGraphics.h"

CVPixelBufferRef PixelBufferWithImage(const ns::BitmapImageRep& image) {
  const size_t width = static_cast<size_t>(image.pixelsWide());
  const size_t height = static_cast<size_t>(image.pixelsHigh());
  CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
  ns::Value attributes = ns::Value::Dictionary();
  attributes.set(kCVPixelBufferCGImageCompatibilityKey, ns::Value::Bool(true));
  attributes.set(kCVPixelBufferCGBitmapContextCompatibilityKey, ns::Value::Bool(true));
  CVPixelBufferRef buffer = nullptr;
  // Both compatibility keys ask for a buffer that a CG image and a bitmap context can be made
  // over. When creation fails, only the colour space has to be released.
  if (CVPixelBufferCreate(kCFAllocatorDefault, width, height, kCVPixelFormatType_32ARGB, attributes, &buffer) !=
      kCVReturnSuccess) {
    CGColorSpaceRelease(space);
    return nullptr;
  }
  CVPixelBufferLockBaseAddress(buffer, 0);
  // Eight bits a component with the first byte of each pixel skipped matches the buffer's ARGB
  // layout. The row stride is taken from the buffer, which may be wider than width * 4.
  CGContextRef context = CGBitmapContextCreate(CVPixelBufferGetBaseAddress(buffer), width, height, 8,
                                               CVPixelBufferGetBytesPerRow(buffer), space, kCGImageAlphaNoneSkipFirst);
  if (context == nullptr) {
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    CVPixelBufferRelease(buffer);
    CGColorSpaceRelease(space);
    return nullptr;
  }
  // The image draws into the current graphics context, so the buffer's context is made current
  // inside a saved state, and the earlier context comes back after drawing.
  ns::GraphicsContext::saveGraphicsState();
  ns::GraphicsContext::setCurrentContext(ns::GraphicsContext::graphicsContextWithCGContext(context, false));
  image.drawInRect(ns::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
  ns::GraphicsContext::restoreGraphicsState();
  CVPixelBufferUnlockBaseAddress(buffer, 0);
  CGColorSpaceRelease(space);
  CGContextRelease(context);
  return buffer;
}

Argb PixelAt(CVPixelBufferRef locked_buffer, size_t x, size_t y) {
  const auto* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(locked_buffer));
  // Rows are BytesPerRow apart, not width * 4. For example, x = 2 and y = 1 with 1344-byte rows
  // reads from base + 1352. Nothing checks x and y against the buffer's size.
  const uint8_t* pixel = base + y * CVPixelBufferGetBytesPerRow(locked_buffer) + x * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}
