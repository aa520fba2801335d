#include "PngFile.h"

#include <png.h>

namespace host {

std::string WriteRgbaPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  if (width < 1 || height < 1 || rgba.size() != size_t(width) * height * 4) return "no image to write";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr)) {
    const std::string error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return error;
  }
  return std::string();
}

}  // namespace host
