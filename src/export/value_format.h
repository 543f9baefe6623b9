// How sizes, counts, percentages and attributes are written in every view, hint, status
// text and export. The window keeps one TValueFormat (display mode and decimals) and
// calls it at paint time, so a changed setting shows on the next repaint.
#pragma once

#include <cstdint>
#include <string>

#include "platform/locale_settings.h"

// The six size display modes (actDisplayBytes ... actDisplayDynamic).
enum class TSizeDisplayMode { Bytes, KB, MB, GB, TB, Dynamic };

// A number with the locale's thousands and decimal separators and exactly `decimals`
// decimals ("n-format").
std::u16string FormatNumber(double value, int decimals,
                            const TFormatSettings& fs = UserFormatSettings());
// An integer with thousands separators, e.g. 1,234,567.
std::u16string FormatCount(int64_t value, const TFormatSettings& fs = UserFormatSettings());
std::u16string FormatCount(uint64_t value, const TFormatSettings& fs = UserFormatSettings());

// R H S A D C for the attribute bits 0x1 0x2 0x4 0x20 0x40 0x800, in that order.
std::u16string AttributeLetters(uint32_t attributes);

struct TValueFormat {
  TSizeDisplayMode DisplayMode = TSizeDisplayMode::Dynamic;
  int TreeDecimals = 1;  // decimals of sizes in KB and above, and of percentages
  const TFormatSettings* Settings = nullptr;  // nil: the user's locale

  // Bytes in the chosen unit; "0" for zero in every mode.
  std::u16string FormatSize(uint64_t bytes) const;
  // A percentage (0-100) with TreeDecimals decimals, no grouping, a space and "%".
  std::u16string FormatPercent(float percent) const;

  const TFormatSettings& FS() const { return Settings ? *Settings : UserFormatSettings(); }
  int Decimals() const;
};
