#ifndef APPKIT_IMAGE_H_
#define APPKIT_IMAGE_H_

#include <memory>
#include <string>

#include "Foundation/Data.h"

namespace ns {

// A picture read from a file. Immutable; callable from any thread.
class Image {
 public:
  // The picture in the file, or null when the file cannot be read (it is
  // not a regular file, or a read fails) or holds no picture this platform
  // reads (TIFF).
  static std::shared_ptr<Image> initWithContentsOfFile(const std::string& path);

  // The picture as TIFF data.
  const Data& TIFFRepresentation() const { return tiff_; }

 private:
  explicit Image(Data tiff) : tiff_(std::move(tiff)) {}

  Data tiff_;
};

}  // namespace ns

#endif
