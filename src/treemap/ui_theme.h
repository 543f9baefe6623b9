// The light and dark appearance: which one applies, and the colours the views and
// panels take from it. The window (Qt's Fusion style with a light or a dark palette)
// applies these values; deciding them needs no toolkit.
#pragma once

#include "treemap/hls_color.h"
#include "treemap/treemap_colors.h"

// UITheme: 0 Auto (follow the desktop), 1 Light, 2 Dark.
enum TUITheme : int { uitAuto = 0, uitLight = 1, uitDark = 2 };

// "uitheme" from the configuration; absent, unreadable or outside 0-2 gives Auto.
int ReadUITheme(const TConfigValueReader& read);

struct TThemeValues {
  bool Dark = false;
  // Focused and unfocused selection colours and their borders in the three views.
  TColor Accent = 0;
  // The update panel's gradient bar, from left to right.
  TColor UpdateBarFrom = 0;
  TColor UpdateBarTo = 0;
  // Dark: the search and filter boxes are drawn by the program at a fixed height.
  bool OwnerDrawnSearchBoxes = false;
  // The two decorative gradients of the top panel show only in the light appearance.
  bool TopPanelGradients = true;
};

// The appearance for `uiTheme` (out-of-range values count as Auto). Auto is dark when
// the desktop prefers dark applications. Never dark when running as the system account
// (root), whose desktop settings are not the user's. `styleHighlight` is the style's
// highlight colour, from which the dark accent is derived.
TThemeValues ThemeValues(int uiTheme, bool desktopPrefersDark, bool runningAsSystem,
                         TColor styleHighlight);

// The sorted column's tint of the window colour: 0x10 brighter per channel in the dark
// appearance, 0x10 darker in the light one (each channel limited to 0-255, so that a
// borrow never spills into the next channel).
TColor SortedColumnColor(TColor windowColor, bool dark);
