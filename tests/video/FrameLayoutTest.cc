// Which frame geometry the video element takes, and where the planes go.

#include <gtest/gtest.h>

#include <limits>

#include "QxFrameLayout.h"

namespace {

// kMax is the largest side Make accepts. The last valid case uses it for all three planes.
constexpr int32_t kMax = QxFrameLayout::kMaxDimension;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Make returns an empty optional for every row, and the row's name says which check was expected
// to refuse it.
TEST(FrameLayoutTest, RefusesGeometryThatMakesNoSense) {
  struct Case {
    const char* what;
    int32_t width, height, stride_y, stride_u, stride_v;
  };
  // The 321-wide frame has a chroma width of 161, so a U stride of 160 is short. The 1x1 frame
  // still needs one chroma sample, so a chroma stride of 0 fails. 65536 x 65536 is 2^32, past the
  // int32 range.
  const Case cases[] = {
      {"zero width", 0, 240, 320, 160, 160},
      {"negative height", 320, -240, 320, 160, 160},
      {"Y stride below the width", 320, 240, 319, 160, 160},
      {"U stride below the chroma width", 320, 240, 320, 159, 160},
      {"V stride below the chroma width", 320, 240, 320, 160, 159},
      {"chroma stride below an odd width's chroma width", 321, 241, 321, 160, 161},
      {"no chroma stride for one pixel", 1, 1, 1, 0, 0},
      {"negative stride", 320, 240, -320, 160, 160},
      {"too wide", kMax + 1, 2, kMax + 1, kMax, kMax},
      {"too tall", 2, kMax + 1, 2, 1, 1},
      {"sizes whose product overflows", 65536, 65536, 65536, 32768, 32768},
      {"a stride no frame needs", 320, 240, kIntMax, 160, 160},
      {"a chroma stride no frame needs", 320, 240, 320, kIntMax, 160},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(QxFrameLayout::Make(c.width, c.height, c.stride_y, c.stride_u, c.stride_v)) << c.what;
  }
}

TEST(FrameLayoutTest, PlanesFollowEachOtherWithTheSourceStrides) {
  struct Case {
    int32_t width, height, stride_y, stride_u, stride_v;
    int32_t chroma_width, chroma_height;
    size_t u_offset, v_offset, total;
  };
  // Chroma sides round up, so 641 gives 321. Offsets use strides, not widths. u_offset = 641 * 361
  // = 231401, v_offset = 231401 + 321 * 181 = 289502, total = 289502 + 321 * 181 = 347603. In the
  // 320x240 row, 384 * 240 = 92160.
  const Case cases[] = {
      // Odd sides: a chroma sample for the odd pixel too.
      {641, 361, 641, 321, 321, 321, 181, 231401, 289502, 347603},
      {320, 240, 384, 200, 192, 160, 120, 92160, 116160, 139200},
      {1, 1, 1, 1, 1, 1, 1, 1, 2, 3},
      {3, 1, 3, 2, 2, 2, 1, 3, 5, 7},
      {kMax, kMax, kMax, kMax / 2, kMax / 2, kMax / 2, kMax / 2, size_t(kMax) * kMax,
       size_t(kMax) * kMax + size_t(kMax / 2) * (kMax / 2), size_t(kMax) * kMax * 3 / 2},
  };
  for (const Case& c : cases) {
    const std::optional<QxFrameLayout> layout =
        QxFrameLayout::Make(c.width, c.height, c.stride_y, c.stride_u, c.stride_v);
    // ASSERT leaves this row on refusal, since the accessors below would dereference an empty
    // optional.
    ASSERT_TRUE(layout) << c.width << "x" << c.height;
    EXPECT_EQ(layout->chroma_width(), c.chroma_width);
    EXPECT_EQ(layout->chroma_height(), c.chroma_height);
    EXPECT_EQ(layout->u_offset(), c.u_offset);
    EXPECT_EQ(layout->v_offset(), c.v_offset);
    EXPECT_EQ(layout->total_bytes(), c.total);
  }
}

}  // namespace
