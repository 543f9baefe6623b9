/*
 * Turns the configured theme number into the colours and flags of the light or dark appearance,
 * with Auto resolved from the desktop's preference.
 */
#include "treemap/ui_theme.h"

#include <algorithm>
#include <charconv>
#include <string>

int ReadUITheme(const TConfigValueReader& read) {
  const auto text = read ? read("uitheme") : std::nullopt;
  if (!text) return uitAuto;
  std::string ascii;
  // Blanks are dropped anywhere, so "1 0" reads as 10 and falls back to Auto; a non-ASCII
  // character gives Auto before parsing.
  for (char16_t c : *text) {
    if (c == u' ') continue;
    if (c > 0x7F) return uitAuto;
    ascii += static_cast<char>(c);
  }
  int v = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // Rejects empty text, trailing characters such as "2x", and "-1", which parses but is below 0.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || v < 0 || v > 2) return uitAuto;
  return v;
}

TThemeValues ThemeValues(int uiTheme, bool desktopPrefersDark, bool runningAsSystem,
                         TColor styleHighlight) {
  if (uiTheme < 0 || uiTheme > 2) uiTheme = uitAuto;
  TThemeValues v;
  v.Dark = !runningAsSystem && (uiTheme == uitDark || (uiTheme == uitAuto && desktopPrefersDark));
  if (v.Dark) {
    v.Accent = ScaleLuminance(styleHighlight, 0.8);
    v.UpdateBarFrom = ScaleLuminance(v.Accent, 0.8);
    v.UpdateBarTo = v.Accent;
    v.OwnerDrawnSearchBoxes = true;
    v.TopPanelGradients = false;
  } else {
    v.Accent = RGBColor(0xC8, 0xC8, 0xC8);
    v.UpdateBarFrom = RGBColor(0xFF, 0xFF, 0x00);
    v.UpdateBarTo = RGBColor(0xFF, 0xFF, 0xFF);
  }
  return v;
}

TColor SortedColumnColor(TColor windowColor, bool dark) {
  // Each channel is clamped on its own: 0xF8 in dark becomes 0xFF, not 0x108.
  auto tint = [dark](int channel) { return std::clamp(channel + (dark ? 0x10 : -0x10), 0, 255); };
  return RGBColor(tint(GetRValue(windowColor)), tint(GetGValue(windowColor)),
                  tint(GetBValue(windowColor)));
}
