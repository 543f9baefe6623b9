/*
 * Converts 0x00BBGGRR colours to the integer HLS model and back, and derives lighter or darker
 * colours through that round trip. ColorToHLS scales luminance, saturation and hue onto 0-240,
 * adding half the divisor before each truncation so each division rounds half up. HLSToColor
 * rebuilds the channels with HueToValue, rounds ties to even, and clamps the result to 0-255.
 */
#include "treemap/hls_color.h"

#include <algorithm>
#include <cmath>

namespace {

// Ties to even, as the model rounds.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Hue wraps once into 0..240; the +20 rounds each division by 40 half up.
double HueToValue(double m1, double m2, double h) {
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  if (h < 40) return m1 + ((m2 - m1) * h + 20) / 40;
  if (h < 120) return m2;
  if (h < 160) return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
  return m1;
}

int Channel(double v) { return v > 255 ? 255 : std::max(0, RoundEven(v)); }

}  // namespace

THLS ColorToHLS(TColor c) {
  const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const double cmax = std::max({r, g, b}), cmin = std::min({r, g, b});
  THLS out;
  // White gives (510*240+255)/510 = 240.5, which truncates to 240.
  out.L = static_cast<int>(std::trunc(((cmax + cmin) * 240 + 255) / 510));
  // A grey gets hue 160 and saturation 0; HLSToColor then ignores the hue.
  if (cmax == cmin) {
    out.H = 160;
    out.S = 0;
    return out;
  }
  const double d = cmax - cmin;
  if (out.L <= 120)
    out.S = static_cast<int>(std::trunc((d * 240 + (cmax + cmin) / 2) / (cmax + cmin)));
  else
    out.S = static_cast<int>(
        std::trunc((d * 240 + (510 - cmax - cmin) / 2) / (510 - cmax - cmin)));
  const double rd = std::trunc(((cmax - r) * 40 + d / 2) / d);
  const double gd = std::trunc(((cmax - g) * 40 + d / 2) / d);
  const double bd = std::trunc(((cmax - b) * 40 + d / 2) / d);
  double h;
  // Red as the maximum centres the hue near 0, green near 80 and blue near 160.
  if (r == cmax)
    h = bd - gd;
  else if (g == cmax)
    h = rd + 80 - bd;
  else
    h = gd + 160 - rd;
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  out.H = RoundEven(h);
  return out;
}

TColor HLSToColor(const THLS& hls) {
  const double l = hls.L, s = hls.S, hue = hls.H;
  if (hls.S == 0) {
    const int v = Channel(l * 255 / 240);
    return RGBColor(v, v, v);
  }
  const double m2 = l <= 120 ? (l * (240 + s) + 120) / 240 : l + s - (l * s + 120) / 240;
  const double m1 = 2 * l - m2;
  auto channel = [&](double h) {
    const double value = RoundEven(HueToValue(m1, m2, h));
    return Channel((value * 255 + 120) / 240);
  };
  // Red samples the hue 80 ahead and blue 80 behind the green channel.
  return RGBColor(channel(hue + 80), channel(hue), channel(hue - 80));
}

TColor ScaleLuminance(TColor c, double factor) {
  THLS hls = ColorToHLS(c);
  // Limited far above any real luminance only so that an absurd factor cannot overflow.
  const double l = std::trunc(hls.L * factor);
  hls.L = l > 0 ? static_cast<int>(std::min(l, 1e6)) : 0;
  return HLSToColor(hls);
}

TColor LightenColor(TColor c) {
  THLS hls = ColorToHLS(c);
  hls.L = std::min(255, static_cast<int>(std::trunc(hls.L * 1.25)));
  return HLSToColor(hls);
}
