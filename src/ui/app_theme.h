// The light and dark appearance on Qt: the Fusion style with a palette of each kind,
// chosen by the "uitheme" setting, where Auto follows the desktop's own preference
// (the freedesktop settings portal's colour scheme) when it can be read.
#pragma once

#include "treemap/ui_theme.h"

class QWidget;

// Whether the desktop asks applications for a dark appearance; false when it cannot
// be told (no session bus, no portal, no answer within a moment).
bool DesktopPrefersDark();

// SetupQuorvelTheme: sets the style and the application palette for `uiTheme` (0 Auto,
// 1 Light, 2 Dark; anything else counts as Auto) and returns what the views take from
// it. Never dark for the system account. The classic theme is the toolkit's plain
// "Windows" style with the same palettes, else Fusion.
TThemeValues SetupQuorvelTheme(int uiTheme, bool runningAsSystem, bool classic = false);

// The three views' selection: the accent colour, with the text readable on it.
void ApplyViewSelectionColors(QWidget* view, const TThemeValues& theme);
