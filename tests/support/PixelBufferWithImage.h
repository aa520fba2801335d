#ifndef TESTS_SUPPORT_PIXEL_BUFFER_WITH_IMAGE_H_
#define TESTS_SUPPORT_PIXEL_BUFFER_WITH_IMAGE_H_

#include <array>
#include <cstdint>

#include "AppKit/BitmapImageRep.h"
#include "CoreVideo/CVPixelBuffer.h"

// The plug-in's way from a bitmap representation to a 32-bit ARGB pixel
// buffer, through a bitmap context over the buffer's memory. The caller
// owns the buffer; null when any step fails.
CVPixelBufferRef PixelBufferWithImage(const ns::BitmapImageRep& image);

// A locked buffer's pixel: alpha, red, green, blue.
using Argb = std::array<uint8_t, 4>;
Argb PixelAt(CVPixelBufferRef locked_buffer, size_t x, size_t y);

#endif
