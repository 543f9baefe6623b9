#include "treemap/cushion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Expressions that the shading defines in single precision are written with float
// operands only (x86-64 evaluates them in single precision, and contraction into fused
// multiply-adds is switched off for this library); the few that are formed in double
// precision say so with explicit double operands and are then stored as float.

TShadingParams::TShadingParams() {
  const double norm = std::sqrt(102.0);
  tm_Lx = static_cast<float>(-1 / norm);
  tm_Ly = static_cast<float>(-1 / norm);
  tm_Lz = static_cast<float>(10 / norm);
}

void TShadingParams::SetGrayscale() {
  BrightnessNumerator = 1;
  BrightnessDenominator = 1;
  AmbientLight = 0;
  tm_Is = 1;
}

namespace {

void AddRidge(float& s1, float& s2, float a, float b, float h) {
  const float width = b - a;
  if (std::trunc(width) == 0) return;
  const float k = 4 * h / width;
  s1 = s1 + k * (a + b);
  s2 = s2 - k;
}

}  // namespace

void AddRidgeX(TCushionSurface& s, float a, float b, float h) { AddRidge(s.s1x, s.s2x, a, b, h); }
void AddRidgeY(TCushionSurface& s, float a, float b, float h) { AddRidge(s.s1y, s.s2y, a, b, h); }

float FastInverseSqrt(float d) {
  uint32_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bits = 0x5F3759DFu - (bits >> 1);
  float y0;
  std::memcpy(&y0, &bits, sizeof y0);
  const double y = y0;
  return static_cast<float>(y * (1.5 - 0.5 * static_cast<double>(d) * y * y));
}

void ShadeCushion(TTreemapBitmap& bitmap, float left, float right, float top, float bottom,
                  const TCushionSurface& surface, TColor color, const TShadingParams& params,
                  std::vector<float>& scratch) {
  const double firstColD = std::trunc(static_cast<double>(left) + 0.5);
  const double lastColD = std::trunc(static_cast<double>(right) - 0.5);
  const double firstRowD = std::trunc(static_cast<double>(top) + 0.5);
  const double lastRowD = std::trunc(static_cast<double>(bottom) - 0.5);
  if (!(firstColD <= lastColD) || !(firstRowD <= lastRowD)) return;
  // Beyond the bitmap nothing is written; the limits only keep the integers in range.
  const double limit = 1 << 30;
  if (lastColD < 0 || lastRowD < 0 || firstColD >= bitmap.Width() || firstRowD >= bitmap.Height() ||
      firstColD < -limit || firstRowD < -limit || lastColD > limit || lastRowD > limit)
    return;
  const int firstCol = static_cast<int>(firstColD), lastCol = static_cast<int>(lastColD);
  const int firstRow = static_cast<int>(firstRowD), lastRow = static_cast<int>(lastRowD);

  const float e = (lastRow - firstRow > 4 && lastCol - firstCol > 4) ? 0.8f : 1.0f;
  const float t = params.BrightnessNumerator / params.BrightnessDenominator;
  const float red = static_cast<float>(GetRValue(color));
  const float green = static_cast<float>(GetGValue(color));
  const float blue = static_cast<float>(GetBValue(color));
  const float is = params.tm_Is, ambient = params.AmbientLight;
  const float lx = params.tm_Lx, ly = params.tm_Ly, lz = params.tm_Lz;

  // Columns written: from 0 (never left of it) to min(lastCol, width - 1). Computing
  // starts at firstCol, or an even number of columns later when that lies left of the
  // bitmap, so that fast drawing pairs the same columns either way.
  const int endCol = std::min(lastCol, bitmap.Width() - 1);
  const int startCol = firstCol >= 0 ? firstCol : firstCol + ((-firstCol) & ~1);
  const int count = endCol - startCol + 1;
  // The x part of the normal depends on the column only: nx^2 and nx*Lx once per column
  // instead of once per pixel (the same single-precision values either way).
  scratch.resize(static_cast<size_t>(count) * 2);
  float* nxSq = scratch.data();
  float* nxL = nxSq + count;
  for (int i = 0; i < count; ++i) {
    const int x = startCol + i;
    const float nx = static_cast<float>(
        -(2.0 * surface.s2x * (x + 0.5) + static_cast<double>(surface.s1x)));
    nxSq[i] = nx * nx;
    nxL[i] = nx * lx;
  }

  auto channel = [](float c, float intensity) -> uint8_t {
    const float v = std::trunc(c * intensity);
    // Negative values arise only in grayscale deep down (no ambient light): black.
    return v >= 255 ? 255 : v <= 0 ? 0 : static_cast<uint8_t>(v);
  };

  const int rowBegin = std::max(firstRow, 0), rowEnd = std::min(lastRow, bitmap.Height() - 1);
  for (int y = rowBegin; y <= rowEnd; ++y) {
    const float ny = static_cast<float>(
        -(2.0 * surface.s2y * (y + 0.5) + static_cast<double>(surface.s1y)));
    const float q = ny * ny + 1;
    const float p = ny * ly + lz;
    uint8_t* row = bitmap.Row(y);
    int x = startCol;
    while (x <= endCol) {
      float cosine;
      if (params.GradientEnabled) {
        const int i = x - startCol;
        const float d = nxSq[i] + q;
        const float y1 = FastInverseSqrt(d);
        cosine = (nxL[i] + p) * y1;
        if (cosine > 1) cosine = 1;
      } else {
        cosine = 0.85f;
      }
      if (x == lastCol || y == lastRow) cosine = cosine * e;
      const float intensity = (is * cosine + ambient) * t;
      const uint8_t b = channel(blue, intensity), g = channel(green, intensity),
                    r = channel(red, intensity);
      if (x >= 0) {
        uint8_t* px = row + static_cast<size_t>(x) * 3;
        px[0] = b;
        px[1] = g;
        px[2] = r;
      }
      if (params.tm_FastDraw && x + 1 < lastCol) {
        if (x + 1 <= endCol) {
          uint8_t* px = row + static_cast<size_t>(x + 1) * 3;
          px[0] = b;
          px[1] = g;
          px[2] = r;
        }
        x += 2;
      } else {
        x += 1;
      }
    }
  }
}
