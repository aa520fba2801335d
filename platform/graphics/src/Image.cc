#include "AppKit/Image.h"

#include <fstream>
#include <iterator>

#include "TiffMemoryReader.h"

namespace ns {

std::shared_ptr<Image> Image::initWithContentsOfFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Checked, not decoded: the pixels are decoded once, by whoever draws
  // the picture.
  if (file.bad() || !graphics::TiffMemoryReader::Probe(bytes)) return nullptr;
  return std::shared_ptr<Image>(new Image(std::move(bytes)));
}

}  // namespace ns
