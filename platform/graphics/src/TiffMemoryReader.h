#ifndef GRAPHICS_TIFF_MEMORY_READER_H_
#define GRAPHICS_TIFF_MEMORY_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Foundation/Data.h"

typedef struct tiff TIFF;

namespace graphics {

// A decoded picture: top row first, four bytes a pixel, red, green, blue and
// alpha, the colours premultiplied by alpha.
struct DecodedPicture {
  size_t width = 0;
  size_t height = 0;
  std::vector<uint8_t> rgba;
};

// Reads the first picture of TIFF data held in memory, through libtiff.
// One use on one thread; the data must outlive the reader.
class TiffMemoryReader {
 public:
  // Pictures larger than this many pixels are refused rather than decoded.
  static constexpr size_t kLargestPicture = size_t{1} << 26;

  // nullopt for data that is not a TIFF picture libtiff can decode.
  static std::optional<DecodedPicture> Decode(const ns::Data& data);
  // Whether the data opens as a TIFF picture of a size Decode takes; reads
  // the header and first directory only, no pixels.
  static bool Probe(const ns::Data& data);

 private:
  struct TiffCloser {
    void operator()(TIFF* tiff) const;
  };
  using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

  explicit TiffMemoryReader(const ns::Data& data) : data_(data) {}

  // libtiff over the data, quiet and bounded; null when it is no TIFF.
  TiffHandle Open();
  // The first picture's size, when it is one Decode takes.
  static std::optional<std::pair<uint32_t, uint32_t>> Size(TIFF* tiff);

  // libtiff's view of the bytes: a read-only file.
  static int64_t ReadProc(void* self, void* buffer, int64_t size);
  static int64_t WriteProc(void* self, void* buffer, int64_t size);
  static uint64_t SeekProc(void* self, uint64_t offset, int whence);
  static int CloseProc(void* self);
  static uint64_t SizeProc(void* self);
  static int MapProc(void* self, void** base, uint64_t* size);
  static void UnmapProc(void* self, void* base, uint64_t size);

  const ns::Data& data_;
  uint64_t offset_ = 0;
};

}  // namespace graphics

#endif
