// Colours as 0x00BBGGRR values (red in the low byte) and the luminance functions that
// derive one colour from another: the treemap background and free-space boxes, the
// default palette and the views' selection and attribute colours all come from these.
//
// Luminance is changed in the classic integer HLS model (hue, luminance and saturation
// on 0-240, channels on 0-255), so derived colours are the same whole numbers on every
// machine.
#pragma once

#include <cstdint>

using TColor = uint32_t;

constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

struct THLS {
  int H = 0;  // 0-240
  int L = 0;  // 0-240
  int S = 0;  // 0-240
};

THLS ColorToHLS(TColor c);
// Channels above 255 are limited to 255; L or S beyond 240 is accepted (ScaleLuminance
// has no upper limit), which is why the channel limit exists.
TColor HLSToColor(const THLS& hls);

// L := trunc(L * factor), at least 0.
TColor ScaleLuminance(TColor c, double factor);
// L := trunc(L * 1.25), at most 255.
TColor LightenColor(TColor c);
