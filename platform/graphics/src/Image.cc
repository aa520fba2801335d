#include "AppKit/Image.h"

#include "Foundation/RegularFile.h"
#include "TiffMemoryReader.h"

namespace ns {

std::shared_ptr<Image> Image::initWithContentsOfFile(const std::string& path) {
  const RegularFileContents file = ReadRegularFile(path);
  if (file.status != RegularFileContents::Status::kRead) return nullptr;
  Data bytes(file.bytes.begin(), file.bytes.end());
  // Checked, not decoded: the pixels are decoded once, by whoever draws
  // the picture.
  if (!graphics::TiffMemoryReader::Probe(bytes)) return nullptr;
  return std::shared_ptr<Image>(new Image(std::move(bytes)));
}

}  // namespace ns
