// The treemap palette and the extension-to-colour lookup.
//
// Thirteen slots: twelve go either to the twelve extensions that take the most space
// (colouring by size, the default) or to twelve user-editable extension lists
// (colouring by extension); slot 12 colours everything else and also gives the
// background (its luminance x 0.8) and the free-space boxes (x 2.0). The window owns one
// TTreemapColors and a headless image export uses one of its own; the file-types view
// asks it for the same colours the treemap draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "treemap/hls_color.h"

constexpr int kPaletteSlots = 13;
constexpr int kOtherExtensionsSlot = 12;

using TTM_PALLETE = std::array<TColor, kPaletteSlots>;
using TTM_FILEEXTENSIONS = std::array<std::u16string, kPaletteSlots>;

TTM_PALLETE DefaultPalette();
TTM_PALLETE ColorBlindPalette();
// Slot 12 is empty: "all other extensions" has no list.
TTM_FILEEXTENSIONS DefaultFileExtensions();

// Reads one key of the main window's configuration section as stored text, or nothing
// when the key is absent. Keeps the colours independent of how the file is held.
using TConfigValueReader = std::function<std::optional<std::u16string>(std::string_view key)>;

class TTreemapColors {
 public:
  TTreemapColors();

  const TTM_PALLETE& Palette() const { return tm_pallete; }
  const TTM_FILEEXTENSIONS& FileExtensions() const { return tm_fileextensions; }
  bool ColorBySize() const { return bColorBySize; }

  // Each change clears the lookup cache; changing the lists also rebuilds ExtColorsFixed.
  void SetPalette(const TTM_PALLETE& palette);
  void SetFileExtensions(const TTM_FILEEXTENSIONS& lists);
  void SetColorBySize(bool bySize);
  // The twelve extensions of the file-type statistics (lower case with the dot, "" for no
  // extension, "*" as filler); called whenever the statistics are rebuilt.
  void SetExtSizesTop12(const std::vector<std::u16string>& top12);

  // The palette colour of a file name, from its extension.
  TColor GetExtensionColor(std::u16string_view fileName);
  // The slot GetExtensionColor takes its colour from (uncached).
  int ExtensionSlot(std::u16string_view fileName) const;

  // Rebuilds ExtColorsFixed from the lists: an extension listed in two slots keeps the
  // lower one.
  void BuildExtensionColorMap();
  void ClearColorCache();

  // "color0".."color12", "tmfileextensions1".."tmfileextensions12" and
  // "treemapcolorbysize", each with its default when absent or unreadable.
  void LoadTreemapColors(const TConfigValueReader& read);

 private:
  int SlotOfExtension(std::u16string_view ext) const;

  TTM_PALLETE tm_pallete;
  TTM_FILEEXTENSIONS tm_fileextensions;
  bool bColorBySize = true;
  std::vector<std::u16string> ExtSizesTop12;
  // "." + extension -> slot, sorted without regard to ASCII case, no duplicates.
  std::vector<std::pair<std::u16string, int>> ExtColorsFixed;
  std::u16string GFC_LastExt = u"*";
  TColor GFC_LastResult = 0;
};
