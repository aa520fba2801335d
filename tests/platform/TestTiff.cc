/*
 * Writes a test TIFF through libtiff, one stored row at a time. WriteTags fills the header for the
 * chosen Kind, and Write then turns the caller's top-down, four-bytes-a-pixel buffer into
 * scanlines. SamplesPerPixel feeds both, so the samples-per-pixel tag and the row width always
 * agree. The handle sits in a unique_ptr with Closer, so it is closed on every return, including a
 * failed scanline.
 */
#include "TestTiff.h"

#include <tiffio.h>

#include <memory>

namespace {

struct Closer {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// kGrey keeps one sample and kRgbUnassociatedAlpha four; the default gives three to kRgb, kRgbLzw
// and kRgbStoredBottomUp.
uint16_t SamplesPerPixel(TestTiff::Kind kind) {
  switch (kind) {
    case TestTiff::Kind::kGrey:
      return 1;
    case TestTiff::Kind::kRgbUnassociatedAlpha:
      return 4;
    default:
      return 3;
  }
}

void WriteTags(TIFF* tiff, TestTiff::Kind kind, uint32_t width, uint32_t height) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, SamplesPerPixel(kind));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // One row a strip matches the scanline-at-a-time writing in Write.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind == TestTiff::Kind::kGrey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  // Readers learn from this tag that the first stored row is the picture's bottom row.
  TIFFSetField(tiff, TIFFTAG_ORIENTATION,
               kind == TestTiff::Kind::kRgbStoredBottomUp ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT);
  if (kind == TestTiff::Kind::kRgbLzw) {
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  if (kind == TestTiff::Kind::kRgbUnassociatedAlpha) {
    // Declares the fourth sample as unassociated alpha; SamplesPerPixel already counts it.
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
}

}  // namespace

bool TestTiff::Write(const std::string& path, Kind kind, uint32_t width, uint32_t height,
                     const std::vector<uint8_t>& rgba) {
  std::unique_ptr<TIFF, Closer> tiff(TIFFOpen(path.c_str(), "w"));
  if (!tiff) return false;
  WriteTags(tiff.get(), kind, width, height);
  const uint16_t samples = SamplesPerPixel(kind);
  // Holds one stored row; for example, width 3 in an RGB kind needs 9 bytes.
  std::vector<uint8_t> row(size_t{width} * samples);
  for (uint32_t stored = 0; stored < height; ++stored) {
    // Bottom-up storing reverses the rows: with height 4, stored row 0 takes picture row 3.
    const uint32_t y = kind == Kind::kRgbStoredBottomUp ? height - 1 - stored : stored;
    for (uint32_t x = 0; x < width; ++x) {
      // Copies the first `samples` bytes of each four-byte pixel, so grey keeps red and RGB drops
      // alpha; rgba must hold width*height*4 bytes.
      for (uint16_t s = 0; s < samples; ++s) row[x * samples + s] = rgba[(size_t{y} * width + x) * 4 + s];
    }
    // A negative result ends the write; Closer still closes the partly written file.
    if (TIFFWriteScanline(tiff.get(), row.data(), stored, 0) < 0) return false;
  }
  return true;
}
