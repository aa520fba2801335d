// Writes the placeholder picture as the TIFF file named on the command line.

#include <tiffio.h>

#include <cstdio>
#include <memory>

#include "PlaceholderPicture.h"

namespace {

// Sixteen rows per strip: the 480 rows make 30 strips.
constexpr uint32_t kRowsPerStrip = 16;

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

bool WriteTiff(const char* path, const std::vector<uint8_t>& rgb) {
  // TiffCloser closes the file on every return, a failed scanline write included.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path, "w"));
  if (!tiff) return false;
  TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, uint32_t{PlaceholderPicture::kWidth});
  TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, uint32_t{PlaceholderPicture::kHeight});
  TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // LZW with the horizontal predictor stores each byte as a difference from the same channel of
  // the pixel to its left, which packs the smooth gradient well.
  TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
  const size_t row_bytes = static_cast<size_t>(PlaceholderPicture::kWidth) * 3;
  // Rows go out in order from the top, as ORIENTATION_TOPLEFT and Draw's top-row-first layout both
  // say; row y starts at byte y times 1920.
  for (uint32_t y = 0; y < PlaceholderPicture::kHeight; ++y) {
    // libtiff takes a writable row; it does not change it.
    auto* row = const_cast<uint8_t*>(rgb.data() + y * row_bytes);
    if (TIFFWriteScanline(tiff.get(), row, y, 0) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The exit status is 2 for wrong usage, 1 when the file cannot be written, 0 on success.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.tiff\n", argv[0]);
    return 2;
  }
  if (!WriteTiff(argv[1], PlaceholderPicture::Draw())) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
