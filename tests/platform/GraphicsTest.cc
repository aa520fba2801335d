// The graphics stand-in: TIFF pictures drawn through AppKit and CoreGraphics
// contexts into CoreVideo pixel buffers, and the media clock.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <thread>

#include "AppKit/BitmapImageRep.h"
#include "AppKit/GraphicsContext.h"
#include "AppKit/Image.h"
#include "CoreGraphics/CoreGraphics.h"
#include "CoreVideo/CoreVideo.h"
#include "QuartzCore/QuartzCore.h"
#include "PixelBufferWithImage.h"
#include "TestTiff.h"

namespace {

// The first field is alpha, matching how a pixel is built from p[0] to p[3] below: kRed is opaque
// with full red.
constexpr Argb kRed{255, 255, 0, 0};
constexpr Argb kGreen{255, 0, 255, 0};
constexpr Argb kBlue{255, 0, 0, 255};
constexpr Argb kWhite{255, 255, 255, 255};
// All zero, which is what the zero-filled context memory holds wherever nothing was drawn.
constexpr Argb kUntouched{0, 0, 0, 0};

// The four-colour picture as a person sees it: red top left, green top
// right, blue bottom left, white bottom right.
std::vector<uint8_t> Quadrants(uint32_t width, uint32_t height, uint8_t alpha = 255) {
  // Rows from top to bottom, four bytes per pixel in red, green, blue, alpha order.
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Halves split at width / 2 and height / 2; for width 6, columns 0 to 2 are left and 3 to 5
      // right.
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      // Red is on top left and bottom right, green on the whole right half, blue on the whole
      // bottom half, so bottom right has all three and is white.
      const uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
      const uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
      const uint8_t b = bottom ? 255 : 0;
      rgba.insert(rgba.end(), {r, g, b, alpha});
    }
  }
  return rgba;
}

// A fixture only for naming files in gtest's temporary folder under a common prefix.
class GraphicsTest : public testing::Test {
 protected:
  std::string TempPath(const std::string& name) const {
    return (std::filesystem::path(testing::TempDir()) / ("graphics_test_" + name)).string();
  }
};

TEST_F(GraphicsTest, TiffPicturesReachTheArgbBufferUprightWithTheirColours) {
  struct Case {
    const char* name;
    TestTiff::Kind kind;
    uint8_t alpha;
    std::array<Argb, 4> corners;  // top left, top right, bottom left, bottom right
  };
  // With an unassociated alpha of 128 each full channel ends as 255 * 128 / 255 = 128 in an opaque
  // pixel, so the buffer holds colours scaled by alpha.
  constexpr Argb kHalfRed{255, 128, 0, 0};
  constexpr Argb kHalfGreen{255, 0, 128, 0};
  constexpr Argb kHalfBlue{255, 0, 0, 128};
  constexpr Argb kHalfWhite{255, 128, 128, 128};
  constexpr Argb kBlack{255, 0, 0, 0};
  // Grey takes the red channel: 255, 0, 0 and 255.
  const Case cases[] = {
      {"rgb", TestTiff::Kind::kRgb, 255, {kRed, kGreen, kBlue, kWhite}},
      {"lzw", TestTiff::Kind::kRgbLzw, 255, {kRed, kGreen, kBlue, kWhite}},
      {"bottom_up", TestTiff::Kind::kRgbStoredBottomUp, 255, {kRed, kGreen, kBlue, kWhite}},
      {"alpha", TestTiff::Kind::kRgbUnassociatedAlpha, 128, {kHalfRed, kHalfGreen, kHalfBlue, kHalfWhite}},
      {"grey", TestTiff::Kind::kGrey, 255, {kWhite, kBlack, kBlack, kWhite}},
  };
  constexpr uint32_t kWidth = 6;  // rows of 24 bytes, so the buffer's rows are padded
  constexpr uint32_t kHeight = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(std::string(c.name) + ".tiff");
    // Each case writes its own file, so the picture read back is always the one just written in
    // that case's layout.
    ASSERT_TRUE(TestTiff::Write(path, c.kind, kWidth, kHeight, Quadrants(kWidth, kHeight, c.alpha)));

    // The picture goes file, then Image, then its TIFF bytes, then a BitmapImageRep, so the rep is
    // built from the TIFF the image hands back.
    const std::shared_ptr<ns::Image> image = ns::Image::initWithContentsOfFile(path);
    ASSERT_NE(image, nullptr);
    const std::shared_ptr<ns::BitmapImageRep> rep = ns::BitmapImageRep::imageRepWithData(image->TIFFRepresentation());
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->pixelsWide(), long{kWidth});
    EXPECT_EQ(rep->pixelsHigh(), long{kHeight});

    CVPixelBufferRef buffer = PixelBufferWithImage(*rep);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(CVPixelBufferGetWidth(buffer), kWidth);
    EXPECT_EQ(CVPixelBufferGetHeight(buffer), kHeight);
    // A stride wider than 24 bytes is required so the padding check below has a byte to read in
    // each row.
    ASSERT_GT(CVPixelBufferGetBytesPerRow(buffer), kWidth * 4);
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    // PixelAt is given x, then y, with y 0 the top row, so an upright picture has red at (0, 0)
    // for every stored order.
    const std::array<Argb, 4> corners = {PixelAt(buffer, 0, 0), PixelAt(buffer, kWidth - 1, 0),
                                         PixelAt(buffer, 0, kHeight - 1), PixelAt(buffer, kWidth - 1, kHeight - 1)};
    EXPECT_EQ(corners, c.corners);
    // Every pixel of a quadrant alike, and the row padding left alone.
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        // The index is (bottom half) * 2 + (right half); for x 4, y 1 it is 0 * 2 + 1 = 1, the
        // top-right corner.
        EXPECT_EQ(PixelAt(buffer, x, y), corners[(y >= kHeight / 2) * 2 + (x >= kWidth / 2)]) << x << "," << y;
      }
      // The first byte past the pixels of row y: base plus y times the stride plus 6 * 4 = 24.
      const auto* padding = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer)) +
                            y * CVPixelBufferGetBytesPerRow(buffer) + kWidth * 4;
      EXPECT_EQ(padding[0], 0) << "row " << y;
    }
    // Unlocked with the same read-only flag it was locked with, then released, once per case.
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    CVPixelBufferRelease(buffer);
  }
}

TEST_F(GraphicsTest, DrawingFillsTheRectangleMeasuredFromTheBottomUnlessFlipped) {
  // A 2 x 2 picture scaled into the 4 x 4 lower-left (or upper-left, when
  // flipped) part of an 8 x 8 context; the rest stays untouched.
  const std::string path = TempPath("small.tiff");
  ASSERT_TRUE(TestTiff::Write(path, TestTiff::Kind::kRgb, 2, 2, Quadrants(2, 2)));
  const auto image = ns::Image::initWithContentsOfFile(path);
  ASSERT_NE(image, nullptr);
  const auto rep = ns::BitmapImageRep::imageRepWithData(image->TIFFRepresentation());
  ASSERT_NE(rep, nullptr);

  for (const bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "flipped" : "not flipped");
    constexpr size_t kSide = 8;
    // Zero-filled, so every pixel the drawing leaves alone reads as kUntouched.
    std::vector<uint8_t> memory(kSide * kSide * 4, 0);
    CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
    // Rows of kSide * 4 = 32 bytes with no padding, so pixel (x, y) starts at (y * 8 + x) * 4, as
    // the check below reads it.
    CGContextRef context =
        CGBitmapContextCreate(memory.data(), kSide, kSide, 8, kSide * 4, space, kCGImageAlphaNoneSkipFirst);
    CGColorSpaceRelease(space);
    ASSERT_NE(context, nullptr);
    ns::GraphicsContext::setCurrentContext(ns::GraphicsContext::graphicsContextWithCGContext(context, flipped));
    CGContextRelease(context);  // the graphics context keeps its own reference
    // The rectangle is in context units; measured from the bottom it is the lower-left 4 x 4
    // quarter, and each picture pixel becomes 2 x 2.
    EXPECT_TRUE(rep->drawInRect(ns::Rect{0, 0, 4, 4}));
    ns::GraphicsContext::setCurrentContext(nullptr);
    // With no current context, drawing returns false and leaves memory as it was.
    EXPECT_FALSE(rep->drawInRect(ns::Rect{0, 0, 4, 4})) << "no current context";

    // Memory rows run top first, so unflipped the drawing lands in rows 4 to 7 and flipped in rows
    // 0 to 3.
    const size_t first_row = flipped ? 0 : 4;
    for (size_t y = 0; y < kSide; ++y) {
      for (size_t x = 0; x < kSide; ++x) {
        const uint8_t* p = memory.data() + (y * kSide + x) * 4;
        const Argb seen{p[0], p[1], p[2], p[3]};
        Argb expected = kUntouched;
        if (x < 4 && y >= first_row && y < first_row + 4) {
          // The picture stays upright in both cases; only the rows it lands in move, so flipped x
          // 3, y 1 expects green.
          const bool bottom = y >= first_row + 2;
          expected = bottom ? (x >= 2 ? kWhite : kBlue) : (x >= 2 ? kGreen : kRed);
        }
        EXPECT_EQ(seen, expected) << x << "," << y;
      }
    }
  }
}

TEST_F(GraphicsTest, BitmapContextsRefuseWhatTheyCannotDraw) {
  std::vector<uint8_t> memory(16 * 16 * 4);
  CGColorSpaceRef rgb = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
  ASSERT_NE(rgb, nullptr);
  struct Case {
    const char* what;
    void* data;
    size_t width, height, bits, bytes_per_row;
    CGColorSpaceRef space;
    CGBitmapInfo info;
  };
  // Each case differs from the accepted call below in one argument; 63 bytes per row is one short
  // of 16 pixels times 4.
  const Case cases[] = {
      {"no memory", nullptr, 16, 16, 8, 64, rgb, kCGImageAlphaNoneSkipFirst},
      {"no width", memory.data(), 0, 16, 8, 64, rgb, kCGImageAlphaNoneSkipFirst},
      {"no height", memory.data(), 16, 0, 8, 64, rgb, kCGImageAlphaNoneSkipFirst},
      {"16 bits", memory.data(), 16, 16, 16, 64, rgb, kCGImageAlphaNoneSkipFirst},
      {"short rows", memory.data(), 16, 16, 8, 63, rgb, kCGImageAlphaNoneSkipFirst},
      {"no colour space", memory.data(), 16, 16, 8, 64, nullptr, kCGImageAlphaNoneSkipFirst},
      {"other alpha", memory.data(), 16, 16, 8, 64, rgb, 1},
      {"overflowing width", memory.data(), SIZE_MAX / 2, 1, 8, 64, rgb, kCGImageAlphaNoneSkipFirst},
  };
  // SIZE_MAX / 2 pixels times 4 bytes does not fit in size_t, and is refused like the other cases.
  for (const Case& c : cases) {
    EXPECT_EQ(CGBitmapContextCreate(c.data, c.width, c.height, c.bits, c.bytes_per_row, c.space, c.info), nullptr)
        << c.what;
  }
  // The same arguments with each fault taken out give a context, so the refusals above come from
  // the faults alone.
  CGContextRef good = CGBitmapContextCreate(memory.data(), 16, 16, 8, 64, rgb, kCGImageAlphaNoneSkipFirst);
  EXPECT_NE(good, nullptr);
  CGContextRelease(good);
  CGColorSpaceRelease(rgb);

  // An unknown name and a null name give no colour space, and a null CG context gives no graphics
  // context.
  EXPECT_EQ(CGColorSpaceCreateWithName("kCGColorSpaceNoSuchThing"), nullptr);
  EXPECT_EQ(CGColorSpaceCreateWithName(nullptr), nullptr);
  EXPECT_EQ(ns::GraphicsContext::graphicsContextWithCGContext(nullptr, false), nullptr);
}

TEST_F(GraphicsTest, PixelBuffersRefuseBadRequestsAndHandOutMemoryOnlyWhileLocked) {
  struct Case {
    const char* what;
    size_t width, height;
    OSType format;
    ns::Value attributes;
    CVReturn expected;
  };
  const Case cases[] = {
      {"no width", 0, 4, kCVPixelFormatType_32ARGB, ns::Value(), kCVReturnInvalidArgument},
      {"no height", 4, 0, kCVPixelFormatType_32ARGB, ns::Value(), kCVReturnInvalidArgument},
      {"too wide", 1u << 20, 4, kCVPixelFormatType_32ARGB, ns::Value(), kCVReturnInvalidArgument},
      {"other format", 4, 4, 0x42475241, ns::Value(), kCVReturnInvalidPixelFormat},
      {"attributes not a dictionary", 4, 4, kCVPixelFormatType_32ARGB, ns::Value::Array(), kCVReturnInvalidArgument},
  };
  for (const Case& c : cases) {
    // buffer starts pointing at itself, a non-null value, so the check below shows a refused
    // create writes nullptr into it.
    CVPixelBufferRef buffer = reinterpret_cast<CVPixelBufferRef>(&buffer);
    EXPECT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, c.width, c.height, c.format, c.attributes, &buffer), c.expected)
        << c.what;
    EXPECT_EQ(buffer, nullptr) << c.what;
  }

  CVPixelBufferRef buffer = nullptr;
  ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 4, 4, kCVPixelFormatType_32ARGB, ns::Value(), &buffer),
            kCVReturnSuccess);
  // Before any lock the base address is null and unlocking fails.
  EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
  EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnError);
  // Locks nest: a read-write and a read-only lock need two unlocks before the address is null
  // again.
  ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, 0), kCVReturnSuccess);
  ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
  EXPECT_NE(CVPixelBufferGetBaseAddress(buffer), nullptr);
  EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
  EXPECT_NE(CVPixelBufferGetBaseAddress(buffer), nullptr) << "one lock still held";
  EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnSuccess);
  EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);

  // A second holder on another thread keeps the buffer after its creator lets go.
  CVPixelBufferRetain(buffer);
  // The thread takes the pointer by value and owns the extra retain, which it releases once it has
  // read the memory.
  std::thread holder([buffer] {
    CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    // Fresh buffer memory reads 0 at its first byte.
    EXPECT_EQ(static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer))[0], 0);
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    CVPixelBufferRelease(buffer);
  });
  // The creator's release may come before or after the thread's lock; the extra retain keeps the
  // buffer alive either way.
  CVPixelBufferRelease(buffer);
  holder.join();
  // Releasing null is accepted.
  CVPixelBufferRelease(nullptr);
}

TEST_F(GraphicsTest, UnreadablePicturesGiveNoImage) {
  const std::string not_tiff = TempPath("not.tiff");
  std::FILE* file = std::fopen(not_tiff.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Starts with the little-endian TIFF byte-order mark and then no valid header, so the file looks
  // like TIFF yet gives no picture.
  std::fputs("II* and then no picture", file);
  std::fclose(file);
  EXPECT_EQ(ns::Image::initWithContentsOfFile(not_tiff), nullptr);
  EXPECT_EQ(ns::Image::initWithContentsOfFile(TempPath("missing.tiff")), nullptr);
  // A TIFF header whose first directory is at offset 8, which is the end of the data, so there is
  // no directory to read.
  EXPECT_EQ(ns::BitmapImageRep::imageRepWithData(ns::Data{'I', 'I', 42, 0, 8, 0, 0, 0}), nullptr);
  // Empty data gives no rep either.
  EXPECT_EQ(ns::BitmapImageRep::imageRepWithData(ns::Data()), nullptr);
}

TEST_F(GraphicsTest, CurrentContextBelongsToTheThreadAndIsRestoredAsSaved) {
  std::vector<uint8_t> memory(4 * 4 * 4);
  CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
  CGContextRef cg = CGBitmapContextCreate(memory.data(), 4, 4, 8, 16, space, kCGImageAlphaNoneSkipFirst);
  CGColorSpaceRelease(space);
  const auto outer = ns::GraphicsContext::graphicsContextWithCGContext(cg, false);
  // Two graphics contexts over the same CG context, one flipped, told apart only by which object
  // is current.
  const auto inner = ns::GraphicsContext::graphicsContextWithCGContext(cg, true);
  CGContextRelease(cg);

  ns::GraphicsContext::setCurrentContext(outer);
  ns::GraphicsContext::saveGraphicsState();
  ns::GraphicsContext::setCurrentContext(inner);
  // A new thread starts with no current context, whatever this thread has set.
  std::thread([] { EXPECT_EQ(ns::GraphicsContext::currentContext(), nullptr); }).join();
  EXPECT_EQ(ns::GraphicsContext::currentContext(), inner);
  // Restoring brings back the context that was current at the save.
  ns::GraphicsContext::restoreGraphicsState();
  EXPECT_EQ(ns::GraphicsContext::currentContext(), outer);
  ns::GraphicsContext::restoreGraphicsState();  // nothing saved: stays
  EXPECT_EQ(ns::GraphicsContext::currentContext(), outer);
  // Cleared so later tests on this thread start with no current context.
  ns::GraphicsContext::setCurrentContext(nullptr);
}

TEST_F(GraphicsTest, MediaTimeNeverGoesBack) {
  double last = CACurrentMediaTime();
  EXPECT_GT(last, 0.0);
  // Consecutive readings may be equal but never smaller; a thousand calls in a row exercise that.
  for (int i = 0; i < 1000; ++i) {
    const double now = CACurrentMediaTime();
    EXPECT_GE(now, last);
    last = now;
  }
}

}  // namespace
