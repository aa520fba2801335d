#include "AppKit/Image.h"

#include "Foundation/RegularFile.h"
#include "TiffMemoryReader.h"

namespace ns {

namespace {
// Far above any picture a bundle ships, low enough that no file can
// exhaust memory.
constexpr size_t kLargestPicture = size_t{64} << 20;
}  // namespace

std::shared_ptr<Image> Image::initWithContentsOfFile(const std::string& path) {
  const RegularFileContents file = ReadRegularFile(path, kLargestPicture);
  if (file.status != RegularFileContents::Status::kRead) return nullptr;
  Data bytes(file.bytes.begin(), file.bytes.end());
  // Checked, not decoded: the pixels are decoded once, by whoever draws
  // the picture.
  if (!graphics::TiffMemoryReader::Probe(bytes)) return nullptr;
  return std::shared_ptr<Image>(new Image(std::move(bytes)));
}

}  // namespace ns
