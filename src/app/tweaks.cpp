/*
 * ReadTweaks reads each Tweaks option from the main section and turns it into a flag or number by
 * its own rule. WriteTweaks stores the same keys back as integers, true as 1. A flag written as 1
 * reads back as on under each rule: equal to 1, not 0, or above 0.
 */
#include "app/tweaks.h"

#include <algorithm>

#include "app/ini_file.h"

TTweaks ReadTweaks(const TIniFile& ini, const TConfigContext& context) {
  auto integer = [&](const char* key) { return ConfigInteger(ini, context, kMainSection, key); };
  TTweaks t;
  t.EnableDragDrop = integer("enabledragdrop") == 1;
  t.EnableDoubleClickOpen = integer("enabledoubleclickopen") == 1;
  t.MonitorFileSystemForChanges = integer("MonitorFileSystemForChanges") != 0;
  t.ApplyNewAndChangedFiles = integer("ApplyNewAndChangedFiles") == 1;
  t.ShowMaxModifiedDate = integer("ShowMaxModifiedDate") != 0;
  t.FullScanNtfsIfPossible = integer("FullScanNTFSIfPossible") == 1;
  // The theme is compared as text, not as an integer, the same way start-up reads it before the
  // window exists.
  t.ClassicTheme = ini.ReadString(kMainSection, "UseQuorvelClassicTheme", "0") == "1";
  t.HorizontalLines = integer("showhorizontallines") > 0;
  t.AltRowColors = integer("altrowcolors") > 0;
  t.GradientEnabled = integer("gradientenabled") == 1;
  t.Decimals = DecimalPlacesSetting(ini);
  // The value is clamped as a 64-bit number before narrowing, so the int cannot overflow. For
  // example, -5 becomes 0 and 5000000000 becomes 1000000000.
  t.FileNodeMinGroupSize = static_cast<int>(std::clamp<int64_t>(integer("FileNodeMinGroupSize"), 0, 1000000000));
  return t;
}

void WriteTweaks(TIniFile& ini, const TTweaks& t) {
  auto put = [&](const char* key, int64_t value) { ini.WriteInteger(kMainSection, key, value); };
  put("enabledragdrop", t.EnableDragDrop);
  put("enabledoubleclickopen", t.EnableDoubleClickOpen);
  put("MonitorFileSystemForChanges", t.MonitorFileSystemForChanges);
  put("ShowMaxModifiedDate", t.ShowMaxModifiedDate);
  put("UseQuorvelClassicTheme", t.ClassicTheme);
  put("showhorizontallines", t.HorizontalLines);
  put("altrowcolors", t.AltRowColors);
  put("gradientenabled", t.GradientEnabled);
  // For example, a Decimals of 7 is stored as 4, and -1 as 0.
  put("decimalplaces", std::clamp(t.Decimals, 0, kMaxDecimals));
  put("FullScanNTFSIfPossible", t.FullScanNtfsIfPossible);
  // A negative group size is stored as 0, which means no file-group nodes.
  put("FileNodeMinGroupSize", std::max(t.FileNodeMinGroupSize, 0));
  put("ApplyNewAndChangedFiles", t.ApplyNewAndChangedFiles);
}
