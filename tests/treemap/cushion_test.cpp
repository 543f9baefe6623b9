#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "treemap/cushion.h"

namespace {

TEST(Cushion, FastInverseSquareRootIsTheBitEstimateWithOneNewtonStep) {
  // Exact results of the estimate 0x5F3759DF - bits/2 refined once in double precision.
  EXPECT_EQ(FastInverseSqrt(1.0f), 0x1.ff221ep-1f);
  EXPECT_EQ(FastInverseSqrt(2.0f), 0x1.69f2bcp-1f);
  EXPECT_EQ(FastInverseSqrt(4.0f), 0x1.ff221ep-2f);
  EXPECT_EQ(FastInverseSqrt(100.0f), 0x1.98f6f2p-4f);
  for (float d = 1; d < 1e6f; d *= 1.37f)
    EXPECT_NEAR(FastInverseSqrt(d) * std::sqrt(d), 1.0, 0.002) << d;
}

TEST(Cushion, RidgeRule) {
  TCushionSurface s;
  AddRidgeX(s, 10, 110, 0.5f);  // k = 4 * 0.5 / 100
  EXPECT_FLOAT_EQ(s.s2x, -0.02f);
  EXPECT_FLOAT_EQ(s.s1x, 0.02f * 120);
  EXPECT_EQ(s.s1y, 0);
  AddRidgeY(s, 0, 0.9f, 1);  // narrower than a pixel: nothing
  EXPECT_EQ(s.s1y, 0);
  EXPECT_EQ(s.s2y, 0);
  AddRidgeY(s, 0, 1, 1);
  EXPECT_FLOAT_EQ(s.s2y, -4);
  EXPECT_FLOAT_EQ(s.s1y, 4);
}

TEST(Cushion, LightVectorIsNormalised) {
  TShadingParams p;
  EXPECT_FLOAT_EQ(p.tm_Lx, static_cast<float>(-1 / std::sqrt(102.0)));
  EXPECT_FLOAT_EQ(p.tm_Lz, static_cast<float>(10 / std::sqrt(102.0)));
  EXPECT_FLOAT_EQ(p.tm_Lx * p.tm_Lx + p.tm_Ly * p.tm_Ly + p.tm_Lz * p.tm_Lz, 1.0f);
  EXPECT_FLOAT_EQ(p.tm_Is, 0.87f);
}

// Shades a w x h rectangle at the top left of a bitmap one pixel larger each way.
TTreemapBitmap Shade(int w, int h, TColor color, const TShadingParams& p,
                     const TCushionSurface& s = {}) {
  TTreemapBitmap b(w + 1, h + 1);
  std::vector<float> scratch;
  ShadeCushion(b, 0, static_cast<float>(w), 0, static_cast<float>(h), s, color, p, scratch);
  return b;
}

TEST(Cushion, FlatShadingAndTheDarkerEdge) {
  TShadingParams p;
  p.GradientEnabled = false;  // cos = 0.85 everywhere
  // 128 * (0.87 * 0.85 + 0.13) * 0.88 / 0.6 = 163.2; at the edge cos * 0.8 gives 135.4.
  const TTreemapBitmap six = Shade(6, 6, 0x808080, p);
  EXPECT_EQ(six.Pixel(0, 0), 0xA3A3A3u);
  EXPECT_EQ(six.Pixel(4, 4), 0xA3A3A3u);
  EXPECT_EQ(six.Pixel(5, 0), 0x878787u);  // last column
  EXPECT_EQ(six.Pixel(0, 5), 0x878787u);  // last row
  EXPECT_EQ(six.Pixel(6, 6), 0u);         // outside the rectangle
  // Five pixels each way: no darker edge.
  const TTreemapBitmap five = Shade(5, 5, 0x808080, p);
  EXPECT_EQ(five.Pixel(4, 4), 0xA3A3A3u);
  // Wide but only five rows: no darker edge either.
  EXPECT_EQ(Shade(20, 5, 0x808080, p).Pixel(19, 0), 0xA3A3A3u);
  // Channels cap at 255 and keep their byte order (red in the low byte).
  EXPECT_EQ(Shade(3, 3, RGBColor(200, 0, 100), p).Pixel(1, 1), RGBColor(255, 0, 127));
}

TEST(Cushion, GrayscaleIsPureCosineAndNeverWrapsBelowZero) {
  TShadingParams p;
  p.SetGrayscale();
  p.GradientEnabled = false;
  EXPECT_EQ(Shade(3, 3, 0xE0E0E0, p).Pixel(1, 1), 0xBEBEBEu);  // 224 * 0.85 = 190.4
  // A steep surface tilts the lower right corner away from the light: black, not noise.
  p.GradientEnabled = true;
  TCushionSurface s;
  for (int i = 0; i < 40; ++i) {
    AddRidgeX(s, 0, 10, 0.9f);
    AddRidgeY(s, 0, 10, 0.9f);
  }
  const TTreemapBitmap b = Shade(10, 10, 0xE0E0E0, p, s);
  EXPECT_EQ(b.Pixel(9, 9), 0u);
  EXPECT_GT(GetRValue(b.Pixel(0, 0)), 0);
}

TEST(Cushion, CushionIsBrightestTowardsTheLight) {
  TShadingParams p;
  TCushionSurface s;
  AddRidgeX(s, 0, 40, 0.18f);
  AddRidgeY(s, 0, 40, 0.18f);
  const TTreemapBitmap b = Shade(40, 40, 0x808080, p, s);
  EXPECT_GT(GetRValue(b.Pixel(10, 10)), GetRValue(b.Pixel(30, 30)));
  // Symmetric along the light's diagonal: the two triangles mirror each other.
  EXPECT_EQ(b.Pixel(5, 25), b.Pixel(25, 5));
}

TEST(Cushion, FastDrawRepeatsEveryOtherColumnButComputesTheLast) {
  TShadingParams p;
  TCushionSurface s;
  AddRidgeX(s, 0, 9, 0.5f);
  AddRidgeY(s, 0, 4, 0.5f);
  const TTreemapBitmap full = Shade(9, 4, 0x808080, p, s);
  p.tm_FastDraw = true;
  const TTreemapBitmap fast = Shade(9, 4, 0x808080, p, s);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; x += 2) {
      EXPECT_EQ(fast.Pixel(x, y), full.Pixel(x, y));  // computed
      EXPECT_EQ(fast.Pixel(x + 1, y), full.Pixel(x, y));  // repeated
    }
    EXPECT_EQ(fast.Pixel(8, y), full.Pixel(8, y));  // the last column is always computed
  }
  EXPECT_NE(full.Pixel(1, 1), full.Pixel(0, 1));
}

TEST(Cushion, NothingIsWrittenOutsideTheBitmap) {
  TShadingParams p;
  TTreemapBitmap b(10, 10);
  std::vector<float> scratch;
  // Partly and wholly outside, on every side; the sanitizer build checks the writes.
  ShadeCushion(b, 5, 400, 5, 300, {}, 0xFFFFFF, p, scratch);
  ShadeCushion(b, -50, 3, -20, 2, {}, 0xFFFFFF, p, scratch);
  ShadeCushion(b, 20, 30, 0, 10, {}, 0xFFFFFF, p, scratch);
  ShadeCushion(b, 0, 10, 1e30f, INFINITY, {}, 0xFFFFFF, p, scratch);
  ShadeCushion(b, NAN, 10, 0, 10, {}, 0xFFFFFF, p, scratch);
  EXPECT_NE(b.Pixel(9, 9), 0u);
  EXPECT_NE(b.Pixel(0, 0), 0u);
  EXPECT_EQ(b.Pixel(4, 4), 0u);
}

TEST(TreemapBitmap, SizesThatCannotBeMadeAreErrors) {
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {70000, 1}, {30000, 30000}})
    EXPECT_THROW(TTreemapBitmap(w, h), EBitmapError) << w << "x" << h;
  TTreemapBitmap b(5, 3);
  EXPECT_EQ(b.Stride(), 16u);  // 15 bytes padded to a 4-byte boundary
  b.FillRect(-3, 1, 99, 2, 0x010203);
  EXPECT_EQ(b.Row(1)[0], 0x01);  // blue first
  EXPECT_EQ(b.Row(1)[2], 0x03);
  EXPECT_EQ(b.Pixel(4, 1), 0x010203u);
  EXPECT_EQ(b.Pixel(4, 2), 0u);
}

}  // namespace
