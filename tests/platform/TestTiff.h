#ifndef TESTS_PLATFORM_TEST_TIFF_H_
#define TESTS_PLATFORM_TEST_TIFF_H_

#include <cstdint>
#include <string>
#include <vector>

// Writes small TIFF files with libtiff, in the flavours a reader must cope with.
struct TestTiff {
  enum class Kind { kRgb, kRgbLzw, kRgbUnassociatedAlpha, kGrey, kRgbStoredBottomUp };

  // pixels: top row first as a person sees the picture, four bytes a pixel
  // (red, green, blue, alpha); grey takes red, only alpha kinds take alpha.
  static bool Write(const std::string& path, Kind kind, uint32_t width, uint32_t height,
                    const std::vector<uint8_t>& rgba);
};

#endif
