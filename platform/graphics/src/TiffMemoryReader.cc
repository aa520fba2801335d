/*
 * Decodes TIFF data held in memory through libtiff's client-open interface. The reader object
 * serves as libtiff's handle, and static callbacks serve reads and seeks from the byte span. Open
 * sets silent error handlers and an allocation cap, and Size refuses empty or oversized pictures.
 * Probe stops after Size, while Decode reads the whole raster oriented top-left and unpacks it
 * into RGBA bytes.
 */
#include "TiffMemoryReader.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace graphics {

namespace {

// Bad data is an answer of "no picture"; libtiff's messages about it go nowhere.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

std::unique_ptr<TIFFOpenOptions, OptionsFreer> QuietBoundedOptions() {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) return options;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
  // One allocation may hold at most kLargestPicture pixels of four bytes, the largest raster
  // Decode can need.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(TiffMemoryReader::kLargestPicture * 4));
  return options;
}

// libtiff's packed pixels, red in the lowest byte, to bytes in memory order.
std::vector<uint8_t> UnpackRaster(const std::vector<uint32_t>& raster) {
  std::vector<uint8_t> rgba(raster.size() * 4);
  for (size_t i = 0; i < raster.size(); ++i) {
    // TIFFGetR and its siblings extract bytes from the packed value arithmetically, so the result
    // does not depend on host byte order.
    rgba[i * 4 + 0] = static_cast<uint8_t>(TIFFGetR(raster[i]));
    rgba[i * 4 + 1] = static_cast<uint8_t>(TIFFGetG(raster[i]));
    rgba[i * 4 + 2] = static_cast<uint8_t>(TIFFGetB(raster[i]));
    rgba[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(raster[i]));
  }
  return rgba;
}

}  // namespace

void TiffMemoryReader::TiffCloser::operator()(TIFF* tiff) const { TIFFClose(tiff); }

TiffMemoryReader::TiffHandle TiffMemoryReader::Open() {
  const auto options = QuietBoundedOptions();
  if (!options) return nullptr;
  // Mode "rm" opens the data read-only and without memory mapping.
  return TiffHandle(TIFFClientOpenExt("memory", "rm", this, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                      MapProc, UnmapProc, options.get()));
}

std::optional<std::pair<uint32_t, uint32_t>> TiffMemoryReader::Size(TIFF* tiff) {
  uint32_t width = 0;
  uint32_t height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    return std::nullopt;
  }
  // Widening to size_t before multiplying avoids 32-bit overflow; 8192 x 8192 is exactly 2^26 and
  // passes, while 8193 x 8192 is refused.
  if (width == 0 || height == 0 || size_t{width} * height > kLargestPicture) return std::nullopt;
  return std::make_pair(width, height);
}

bool TiffMemoryReader::Probe(const ns::Data& data) {
  TiffMemoryReader reader(data);
  const TiffHandle tiff = reader.Open();
  // The handle is destroyed before reader, which libtiff's callbacks point at.
  return tiff && Size(tiff.get());
}

std::optional<DecodedPicture> TiffMemoryReader::Decode(const ns::Data& data) {
  TiffMemoryReader reader(data);
  const TiffHandle tiff = reader.Open();
  if (!tiff) return std::nullopt;
  const std::optional<std::pair<uint32_t, uint32_t>> size = Size(tiff.get());
  if (!size) return std::nullopt;
  const auto [width, height] = *size;

  // libtiff turns every photometric kind into premultiplied RGBA, in the
  // orientation asked for.
  std::vector<uint32_t> raster(size_t{width} * height);
  // The final 1 makes libtiff stop at the first error instead of returning a partly filled raster.
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    return std::nullopt;
  }
  return DecodedPicture{width, height, UnpackRaster(raster)};
}

int64_t TiffMemoryReader::ReadProc(void* self, void* buffer, int64_t size) {
  auto* reader = static_cast<TiffMemoryReader*>(self);
  // Reads at or past the end return 0, which libtiff takes as the end of the data.
  if (size < 0 || reader->offset_ >= reader->data_.size()) return 0;
  const uint64_t left = reader->data_.size() - reader->offset_;
  // Copies at most what remains; asking for 100 bytes at offset 90 of 150 yields 60.
  const uint64_t count = static_cast<uint64_t>(size) < left ? static_cast<uint64_t>(size) : left;
  std::memcpy(buffer, reader->data_.data() + reader->offset_, count);
  reader->offset_ += count;
  return static_cast<int64_t>(count);
}

// Writes always fail, since the data is read-only.
int64_t TiffMemoryReader::WriteProc(void*, void*, int64_t) { return -1; }

uint64_t TiffMemoryReader::SeekProc(void* self, uint64_t offset, int whence) {
  auto* reader = static_cast<TiffMemoryReader*>(self);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = reader->offset_;
  if (whence == SEEK_END) base = reader->data_.size();
  // Offsets past the end are allowed, as for a file; reads there find nothing.
  reader->offset_ = base + offset;
  return reader->offset_;
}

int TiffMemoryReader::CloseProc(void*) { return 0; }

uint64_t TiffMemoryReader::SizeProc(void* self) { return static_cast<TiffMemoryReader*>(self)->data_.size(); }

// Returning 0 tells libtiff the data cannot be mapped.
int TiffMemoryReader::MapProc(void*, void**, uint64_t*) { return 0; }

void TiffMemoryReader::UnmapProc(void*, void*, uint64_t) {}

}  // namespace graphics
