/*
 * Renders the placeholder as RGB bytes by testing points against fixed shapes: a capsule with
 * three grille bars, a stand under it, a round halo, all over a vertical gradient card. ColourAt
 * picks the topmost shape at a point. PixelColour averages a 4 by 4 grid of such points inside
 * each pixel, so shape edges come out smoothed. Draw walks every pixel row by row and appends its
 * three bytes. All geometry is fixed at compile time around kCentre, which is (320, 228) on the
 * 640 by 480 card.
 */
#include "PlaceholderPicture.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  double r, g, b;
};

struct Point {
  double x, y;
};

// Channels on the 0..255 scale, held as doubles so that averaging and the gradient keep their
// fractions until Byte rounds them.
constexpr Colour kCardTop{0x2c, 0x33, 0x42};
constexpr Colour kCardBottom{0x16, 0x1a, 0x22};
constexpr Colour kHalo{0x34, 0x3d, 0x50};
constexpr Colour kGlyph{0xec, 0xef, 0xf4};
constexpr Colour kGrille{0xb4, 0xbc, 0xca};

// The microphone, centred on the card a little above the middle.
constexpr Point kCentre{PlaceholderPicture::kWidth / 2.0, 228};
constexpr double kHaloRadius = 138;
constexpr double kCapsuleHalfWidth = 34;
// InCapsule tests for points within 34 of the vertical segment from y 184 to y 238 at x 320, so
// the filled capsule spans y 150 to 272 with round ends.
constexpr double kCapsuleTop = kCentre.y - 78;
constexpr double kCapsuleBottom = kCentre.y + 10;
constexpr double kHolderRadius = 58;
constexpr double kLineHalfWidth = 5.5;
constexpr double kStemBottom = kCentre.y + 104;
constexpr double kBaseHalfLength = 36;
constexpr double kGrilleHalfLength = 18;
constexpr double kGrilleHalfWidth = 2.5;
// Bars at y 180, 196 and 212, each 36 wide and 5 thick, all inside the capsule.
constexpr double kGrilleRows[] = {kCapsuleTop + 30, kCapsuleTop + 46, kCapsuleTop + 62};

constexpr int kSamplesPerSide = 4;

// Distance from p to the segment a-b.
double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // t is where p projects onto a-b, clamped to the segment's ends; a zero-length segment takes t
  // as 0, so the distance is measured to a.
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool InCapsule(Point p) {
  return DistanceToSegment(p, {kCentre.x, kCapsuleTop + kCapsuleHalfWidth}, {kCentre.x, kCapsuleBottom}) <=
         kCapsuleHalfWidth;
}

bool InGrille(Point p) {
  return std::any_of(std::begin(kGrilleRows), std::end(kGrilleRows), [p](double y) {
    return DistanceToSegment(p, {kCentre.x - kGrilleHalfLength, y}, {kCentre.x + kGrilleHalfLength, y}) <=
           kGrilleHalfWidth;
  });
}

// The cradle under the capsule: a half ring with rounded ends, a stem and a base.
bool InStand(Point p) {
  const Point cradle{kCentre.x, kCapsuleBottom - 12};
  // Only the lower half of the ring around (320, 226): image rows grow downward, so y at or past
  // the centre is the half below it.
  const bool half_ring = p.y >= cradle.y && std::abs(Distance(p, cradle) - kHolderRadius) <= kLineHalfWidth;
  const bool ends = Distance(p, {cradle.x - kHolderRadius, cradle.y}) <= kLineHalfWidth ||
                    Distance(p, {cradle.x + kHolderRadius, cradle.y}) <= kLineHalfWidth;
  // The stem starts at the ring's lowest point, y 284, and runs to y 332, where the base spans x
  // 284 to 356.
  const bool stem = DistanceToSegment(p, {kCentre.x, cradle.y + kHolderRadius}, {kCentre.x, kStemBottom}) <=
                    kLineHalfWidth;
  const bool base = DistanceToSegment(p, {kCentre.x - kBaseHalfLength, kStemBottom},
                                      {kCentre.x + kBaseHalfLength, kStemBottom}) <= kLineHalfWidth;
  return half_ring || ends || stem || base;
}

Colour Card(Point p) {
  // t is 0 on the top row and near 1 on the last, blending kCardTop into kCardBottom linearly.
  const double t = p.y / PlaceholderPicture::kHeight;
  return {kCardTop.r + (kCardBottom.r - kCardTop.r) * t, kCardTop.g + (kCardBottom.g - kCardTop.g) * t,
          kCardTop.b + (kCardBottom.b - kCardTop.b) * t};
}

// The colour of the topmost shape at p.
Colour ColourAt(Point p) {
  // The order sets the layering: grille bars show only inside the capsule, and capsule and stand
  // both cover the halo.
  if (InCapsule(p)) return InGrille(p) ? kGrille : kGlyph;
  if (InStand(p)) return kGlyph;
  if (Distance(p, kCentre) <= kHaloRadius) return kHalo;
  return Card(p);
}

// The average over a grid of samples inside the pixel.
Colour PixelColour(int x, int y) {
  Colour sum{0, 0, 0};
  for (int sy = 0; sy < kSamplesPerSide; ++sy) {
    for (int sx = 0; sx < kSamplesPerSide; ++sx) {
      // Samples sit at the centres of the 4 by 4 sub-cells, at offsets 0.125, 0.375, 0.625 and
      // 0.875 within the pixel.
      const Colour c = ColourAt({x + (sx + 0.5) / kSamplesPerSide, y + (sy + 0.5) / kSamplesPerSide});
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
    }
  }
  constexpr double kSamples = kSamplesPerSide * kSamplesPerSide;
  return {sum.r / kSamples, sum.g / kSamples, sum.b / kSamples};
}

// Clamped, then rounded to nearest; an average of colours in 0..255 stays in range anyway.
uint8_t Byte(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

}  // namespace

std::vector<uint8_t> PlaceholderPicture::Draw() {
  std::vector<uint8_t> rgb;
  // 640 x 480 x 3 = 921600 bytes, reserved up front so the pixel loop never reallocates.
  rgb.reserve(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour c = PixelColour(x, y);
      rgb.insert(rgb.end(), {Byte(c.r), Byte(c.g), Byte(c.b)});
    }
  }
  return rgb;
}
