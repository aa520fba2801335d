/*
 * Converts between PNG files and tightly packed 8-bit RGBA buffers through libpng's simplified
 * png_image interface.
 */
#include "PngFile.h"

#include <png.h>

#include <utility>

namespace host {

std::string WriteRgbaPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  // The buffer must hold exactly width*height*4 bytes; a 2x3 image needs 24.
  if (width < 1 || height < 1 || rgba.size() != size_t(width) * height * 4) return "no image to write";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of width*4 means rows follow each other with no padding.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr)) {
    const std::string error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return error;
  }
  return std::string();
}

bool ReadRgbaPng(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // The buffer is sized by PNG_IMAGE_SIZE after the format is set to RGBA, so it fits the
  // converted pixels. On any failure the outputs are left unchanged.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  *width = static_cast<int32_t>(image.width);
  *height = static_cast<int32_t>(image.height);
  *rgba = std::move(pixels);
  return true;
}

}  // namespace host
