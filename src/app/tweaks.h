// The display and behaviour options of the Tweaks dialog, read from and written to the
// configuration together, so the dialog, the window and the start-up agree on each.
#pragma once

#include "app/config_keys.h"

class TIniFile;

struct TTweaks {
  // Behaviour.
  bool EnableDragDrop = true;
  bool EnableDoubleClickOpen = true;
  bool MonitorFileSystemForChanges = true;
  bool ApplyNewAndChangedFiles = false;  // live changes add and update files, not only remove
  bool ShowMaxModifiedDate = true;
  bool FullScanNtfsIfPossible = false;
  // Display.
  bool ClassicTheme = false;
  bool HorizontalLines = false;
  bool AltRowColors = false;
  bool GradientEnabled = true;
  int Decimals = 1;              // 0 to 4
  int FileNodeMinGroupSize = 4;  // 0: no file-group nodes

  bool operator==(const TTweaks&) const = default;
};

inline constexpr int kMaxDecimals = 4;

// The stored options, each brought into its range: drag/drop, double-click opening,
// gradient, the MFT option and applying new files are on only when 1, monitoring and the folder dates
// unless 0, grid lines and alternate rows above 0; decimals outside 0-4 are 1; a
// negative group size is 0; the classic theme is on only when the text is exactly "1".
TTweaks ReadTweaks(const TIniFile& ini, const TConfigContext& context);

// The keys, in the order the dialog has always written them, as integers.
void WriteTweaks(TIniFile& ini, const TTweaks& tweaks);
