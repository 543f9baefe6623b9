// Cushion shading: every rectangle adds a parabolic ridge in x and in y to a height
// field that is passed down the tree, each level with a lower ridge, and every pixel is
// lit by a fixed light from the upper left. The nesting thereby shows as ridges and
// valleys without drawing any lines.
//
// The arithmetic is part of the picture: coefficients, normals and intensities are
// single-precision values and each step is rounded where it is stored, so that a given
// tree gives the same pixels on every run and every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "treemap/hls_color.h"
#include "treemap/treemap_bitmap.h"

// z(x, y) = s2x*x^2 + s1x*x + s2y*y^2 + s1y*y; a private copy travels down the recursion.
struct TCushionSurface {
  float s1x = 0;
  float s2x = 0;
  float s1y = 0;
  float s2y = 0;
};

// Process-wide shading values. A grayscale export replaces some of them for one drawing
// (WithGrayscale) and the drawing restores them afterwards.
struct TShadingParams {
  float CushionHeight = 0.18f;  // ridge height of the top level's children
  float CushionScale = 0.91f;   // factor applied to the height at every level
  float AmbientLight = 0.13f;
  float tm_Is = 1.0f - 0.13f;  // diffuse intensity: 1 - AmbientLight
  float BrightnessNumerator = 0.88f;
  float BrightnessDenominator = 0.6f;
  // Unit light vector (-1, -1, 10) / sqrt(102).
  float tm_Lx;
  float tm_Ly;
  float tm_Lz;
  bool GradientEnabled = true;  // cushions on; off gives flat rectangles at 0.85
  bool tm_FastDraw = false;     // shade every second column only (the screen's mode)

  TShadingParams();
  // Pure cosine shading: no ambient light, brightness 1.
  void SetGrayscale();
};

// Adds a ridge of height h over a..b to the x terms (AddRidgeX) or y terms (AddRidgeY);
// an interval narrower than one pixel adds nothing.
void AddRidgeX(TCushionSurface& s, float a, float b, float h);
void AddRidgeY(TCushionSurface& s, float a, float b, float h);

// 1/sqrt(d) from the bit-level estimate and one Newton step, as the shading uses it.
float FastInverseSqrt(float d);

// Fills the pixels of rect (left, right, top, bottom) with the shaded colour. Pixels
// outside the bitmap are never written. `scratch` is reused between calls to avoid
// allocating per rectangle.
void ShadeCushion(TTreemapBitmap& bitmap, float left, float right, float top, float bottom,
                  const TCushionSurface& surface, TColor color, const TShadingParams& params,
                  std::vector<float>& scratch);
