/*
 * Describes every key the settings file may hold and reads typed values through that description.
 * Each row gives a section, a name in which # stands for a number within a First..Last range (a
 * negative Last leaves it open), a value kind and how its default is found. FindConfigKey matches
 * a section and key against the rows in order, and ConfigDefault turns a row's default kind into
 * text using the context. ConfigBool, ConfigInteger and ConfigText require the key to exist with a
 * fitting kind, throwing logic_error otherwise, and fall back to the default when the stored value
 * is absent or unusable. A few settings with fixed allowed values have readers of their own.
 */
#include "app/config_keys.h"

#include <stdexcept>

#include "base/ascii_case.h"
#include "app/config_text.h"
#include "app/debugutils.h"
#include "app/ini_file.h"
#include "app/int_text.h"
#include "app/update_check.h"
#include "base/name_codec.h"

namespace {

using K = TConfigValueKind;
using D = TConfigDefaultKind;
// Short aliases for the section names so that each table row fits on one line.
constexpr std::string_view M = kMainSection;
constexpr std::string_view EO = kExportOptionsSection;
constexpr std::string_view ET = kExportTreemapSection;
constexpr std::string_view CF = kCustomFoldersSection;
constexpr std::string_view H = kHistorySection;

// One row per key, or per numbered family of keys.
const std::vector<TConfigKey> kKeys = {
    // The main window's placement, kept by the settings storage itself.
    {M, "ShowCmd", 0, 0, K::Placement, D::None, "", false},
    {M, "Flags", 0, 0, K::Placement, D::None, "", false},
    {M, "PixelsPerInch", 0, 0, K::Placement, D::None, "", false},
    {M, "MinMaxPos", 0, 0, K::Placement, D::None, "", false},
    {M, "NormPos", 0, 0, K::Placement, D::None, "", false},
    {M, "FormVersion", 0, 0, K::Integer, D::Fixed, "0", false},
    {M, "FormWidth", 0, 0, K::Integer, D::Design, "", true},
    {M, "FormHeight", 0, 0, K::Integer, D::Design, "", true},
    // Size display mode: only Dynamic is on at first.
    {M, "actDisplayBytes_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actDisplayKB_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actDisplayMB_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actDisplayGB_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actDisplayTB_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actDisplayDynamic_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "actRunAsAdmin_Checked", 0, 0, K::Boolean, D::TrueUnlessPortable, "", true},
    {M, "cbDontShowWarning_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actCheckForUpdates_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "panTreemap_Height", 0, 0, K::Integer, D::Design, "223", true},
    {M, "panExt_Width", 0, 0, K::Integer, D::Design, "488", true},
    {M, "actShowAllocatedSize_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "actShowFreeSpace_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actShowTreemapFilenames_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "actAutoScan_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "cbShowFolders_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "sdExportCSV_InitialDir", 0, 0, K::Text, D::Fixed, "", false},
    {M, "edFilterInclude_Text", 0, 0, K::EncodedText, D::Fixed, "", true},
    {M, "edFilterExclude_Text", 0, 0, K::EncodedText, D::Fixed, "", true},
    // Column layouts of the tree view, the file view and the file-types view.
    {M, "col#width", 0, 8, K::Integer, D::Design, "", false},
    {M, "col#pos", 0, 8, K::Integer, D::Design, "", false},
    {M, "filescol_v2#width", 0, 8, K::Integer, D::Design, "", false},
    {M, "filescol_v2#pos", 0, 8, K::Integer, D::Design, "", false},
    {M, "extcol#width", 0, 6, K::Integer, D::Design, "", false},
    {M, "extcol#pos", 0, 6, K::Integer, D::Design, "", false},
    {M, "maxfiles", 0, 0, K::Integer, D::Fixed, "1000", true},
    {M, "dupmethod", 0, 0, K::Integer, D::Fixed, "2", true},
    {M, "pageindex", 0, 0, K::Integer, D::Fixed, "0", true},
    {M, "language", 0, 0, K::Text, D::LanguageCode, "", true},
    {M, "showtreemap", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "showfiletypes", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "filterscanresults", 0, 0, K::Boolean, D::Fixed, "FALSE", true},
    {M, "actWindowsContextMenu_Checked", 0, 0, K::Boolean, D::TrueUnlessPortable, "", true},
    {M, "rbMatchPathFilter_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "rbMatchPath_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "vst_header_SortColumn", 0, 0, K::Integer, D::None, "", true},
    {M, "vstfiles_header_SortColumn", 0, 0, K::Integer, D::None, "", true},
    {M, "vstext_header_SortColumn", 0, 0, K::Integer, D::None, "", true},
    // Treemap palette and extension lists: their defaults belong to the treemap colours.
    {M, "color#", 0, 11, K::Integer, D::OwnedElsewhere, "", true},
    {M, "color#", 12, 12, K::Integer, D::OwnedElsewhere, "", false},
    {M, "tmfileextensions#", 1, 13, K::Text, D::OwnedElsewhere, "", true},
    {M, "treemapcolorbysize", 0, 0, K::Boolean, D::Fixed, "TRUE", true},
    {M, "uitheme", 0, 0, K::Integer, D::Fixed, "0", true},
    {M, "showhorizontallines", 0, 0, K::Integer, D::Fixed, "0", true},
    {M, "altrowcolors", 0, 0, K::Integer, D::Fixed, "0", true},
    {M, "decimalplaces", 0, 0, K::Integer, D::Fixed, "1", true},
    {M, "enabledragdrop", 0, 0, K::Option01, D::Fixed, "1", true},
    {M, "enabledoubleclickopen", 0, 0, K::Option01, D::Fixed, "1", true},
    {M, "fontheight4", 0, 0, K::Integer, D::Fixed, "12", true},
    {M, "rowheight4", 0, 0, K::Integer, D::None, "", true},  // written, never read
    {M, "ShowMaxModifiedDate", 0, 0, K::Option01, D::Fixed, "1", true},
    {M, "MonitorFileSystemForChanges", 0, 0, K::Option01, D::Fixed, "1", true},
    {M, "ApplyNewAndChangedFiles", 0, 0, K::Option01, D::Fixed, "0", false},
    {M, "gradientenabled", 0, 0, K::Option01, D::Fixed, "1", true},
    {M, "FullScanNTFSIfPossible", 0, 0, K::Option01, D::Fixed, "0", true},
    {M, "FileNodeMinGroupSize", 0, 0, K::Integer, D::Fixed, "4", true},
    {M, "UseQuorvelClassicTheme", 0, 0, K::Option01, D::Fixed, "0", true},
    {M, "fontsize", 0, 0, K::Obsolete, D::None, "", false},
    {M, "export_extension", 0, 0, K::Text, D::Fixed, ".csv", false},
    {M, "export_folder", 0, 0, K::Text, D::DocumentsFolder, "", false},
    {M, "LastUpdateCheck", 0, 0, K::Integer, D::Fixed, "0", false},
    {M, "UpdateCheckAddress", 0, 0, K::Text, D::Fixed, kDefaultUpdateCheckAddress, false},

    {EO, "cbExportFiles_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", false},
    {EO, "cbExportFolders_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", false},
    {EO, "cbExportDriveSize_Checked", 0, 0, K::Boolean, D::Fixed, "TRUE", false},
    {EO, "cbExportDates_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", false},
    {EO, "cbExportFolderSize_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", false},
    {EO, "cbExportMFTNo_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", false},
    {EO, "cbPercentageofParent_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", false},
    {EO, "cbSplitFileNames_Checked", 0, 0, K::Boolean, D::Fixed, "FALSE", false},
    {EO, "seFolderDepth_Value", 0, 0, K::Integer, D::Fixed, "0", false},
    {EO, "FormVersion", 0, 0, K::Integer, D::Fixed, "0", false},

    {ET, "cbShadesofGray_Checked", 0, 0, K::Boolean, D::Design, "FALSE", true},
    {ET, "edWidth_Text", 0, 0, K::Text, D::Design, "1920", true},
    {ET, "edHeight_Text", 0, 0, K::Text, D::Design, "1080", true},
    {ET, "FormVersion", 0, 0, K::Integer, D::Fixed, "0", true},

    {CF, "NumCustomFolders", 0, 0, K::Integer, D::Fixed, "0", true},
    {CF, "CustomFolder#", 1, 20, K::EncodedText, D::None, "", true},
    {CF, "CustomFolder#", 21, -1, K::EncodedText, D::None, "", false},

    // Search box, include-filter and exclude-filter histories; entry 1 is the newest.
    {H, "numitems", 0, 0, K::Integer, D::Fixed, "0", true},
    {H, "search#", 1, 20, K::EncodedText, D::None, "", true},
    {H, "search#", 21, -1, K::EncodedText, D::None, "", false},
    {H, "numitemsFI", 0, 0, K::Integer, D::Fixed, "0", false},
    {H, "searchFI#", 1, -1, K::EncodedText, D::None, "", false},
    {H, "numitemsFE", 0, 0, K::Integer, D::Fixed, "0", false},
    {H, "searchFE#", 1, -1, K::EncodedText, D::None, "", false},
};

// Both section and key names compare without regard to case.
bool SameText(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

// "col#width" matches "col3width" (and "COL3WIDTH") when 3 lies in the row's range. The
// index is written without leading zeros, as the program writes it.
bool Matches(const TConfigKey& row, std::string_view key) {
  // A row without # must match the whole key; with #, the key must start with the text before #
  // and end with the text after it.
  const size_t hash = row.Name.find('#');
  if (hash == std::string_view::npos) return SameText(row.Name, key);
  const std::string_view prefix = row.Name.substr(0, hash), suffix = row.Name.substr(hash + 1);
  // The size test leaves at least one character for the number, so "colwidth" never matches
  // "col#width".
  if (key.size() <= prefix.size() + suffix.size() || !SameText(key.substr(0, prefix.size()), prefix) ||
      !SameText(key.substr(key.size() - suffix.size()), suffix))
    return false;
  const std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
  // At most nine digits cannot overflow an int in the loop below; a leading zero is refused so
  // that "col03width" is not read as 3. Example: "col3width" against col# rows 0..8 gives digits
  // "3", index 3, and a match.
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return false;
  int index = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + (c - '0');
  }
  // A negative Last leaves the range open, so the CustomFolder# row starting at 21 matches any
  // larger number, such as CustomFolder250.
  return index >= row.First && (row.Last < 0 || index <= row.Last);
}

// Asking for a key missing from the table is a programming error and throws, rather than reading
// as a default.
const TConfigKey& RequireKey(std::string_view section, std::string_view key) {
  const TConfigKey* row = FindConfigKey(section, key);
  if (!row) throw std::logic_error("Unknown configuration key " + std::string(section) + "." + std::string(key));
  return *row;
}

// Keys whose default kind yields nothing (None, OwnedElsewhere, or Design with empty text) throw
// here. ConfigBool and ConfigInteger always need a default; ConfigText needs one only when the
// value is absent.
std::string RequireDefault(std::string_view section, std::string_view key, const TConfigContext& context) {
  const auto d = ConfigDefault(section, key, context);
  if (!d) throw std::logic_error("Configuration key " + std::string(section) + "." + std::string(key) + " has no default");
  return *d;
}

// The stored integer, or nothing when it is absent or not a number (then logged).
std::optional<int64_t> StoredInteger(const TIniFile& ini, std::string_view section, std::string_view key) {
  // An absent key gives nothing, so the caller uses the default without logging.
  const auto v = ini.Find(section, key);
  if (!v) return std::nullopt;
  int64_t n = 0;
  // A value of only blanks and tabs counts as 0 rather than as an error, so an empty Option01 key
  // reads as off and an empty integer key as 0.
  if (v->find_first_not_of(" \t") == std::string::npos) return 0;  // empty reads as 0
  // Anything TryParseInteger refuses is logged and then treated like an absent key.
  if (TryParseInteger(*v, n)) return n;
  LogLine("Configuration value " + std::string(section) + "." + std::string(key) + "=" + *v +
          " is not a number; using the default");
  return std::nullopt;
}

}  // namespace

const std::vector<TConfigKey>& ConfigKeys() { return kKeys; }

// Rows are tried in table order and the first match wins. For color#, the 0..11 row answers for
// those numbers before the 12..12 row is reached.
const TConfigKey* FindConfigKey(std::string_view section, std::string_view key) {
  for (const TConfigKey& row : kKeys)
    if (SameText(row.Section, section) && Matches(row, key)) return &row;
  return nullptr;
}

std::optional<std::string> ConfigDefault(std::string_view section, std::string_view key,
                                         const TConfigContext& context) {
  const TConfigKey* row = FindConfigKey(section, key);
  if (!row) return std::nullopt;
  // Fixed returns its text even when empty, while Design with empty text means no default:
  // FormWidth has none, but panTreemap_Height gives "223". TrueUnlessPortable gives "FALSE" in a
  // portable context and "TRUE" otherwise.
  switch (row->DefaultKind) {
    case D::Fixed: return std::string(row->Default);
    case D::Design:
      if (row->Default.empty()) return std::nullopt;
      return std::string(row->Default);
    case D::TrueUnlessPortable: return std::string(context.Portable ? "FALSE" : "TRUE");
    case D::LanguageCode: return context.LanguageCode;
    case D::DocumentsFolder: return context.DocumentsFolder;
    case D::None:
    case D::OwnedElsewhere: return std::nullopt;
  }
  // Reached only for a value outside the enum.
  return std::nullopt;
}

bool ConfigBool(const TIniFile& ini, const TConfigContext& context, std::string_view section,
                std::string_view key) {
  const TConfigKey& row = RequireKey(section, key);
  // The default is needed even when a value is stored, so a key without one throws here before the
  // file is read.
  const std::string def = RequireDefault(section, key, context);
  if (row.Kind == K::Option01) {
    // These options count as on only when they are exactly 1.
    const auto n = StoredInteger(ini, section, key);
    // A stored number decides; an absent or non-numeric value falls back to the default text
    // compared with "1". Example: enabledragdrop unset gives "1", so on, while a stored 2 is off.
    return n ? *n == 1 : def == "1";
  }
  if (row.Kind != K::Boolean) throw std::logic_error("Configuration key " + std::string(key) + " is not a Boolean");
  // Only a default text of exactly "TRUE" gives true when the key is absent.
  return ini.ReadBool(section, key, def == "TRUE");
}

int64_t ConfigInteger(const TIniFile& ini, const TConfigContext& context, std::string_view section,
                      std::string_view key) {
  const TConfigKey& row = RequireKey(section, key);
  if (row.Kind != K::Integer && row.Kind != K::Option01)
    throw std::logic_error("Configuration key " + std::string(key) + " is not an integer");
  const std::string def = RequireDefault(section, key, context);
  const auto n = StoredInteger(ini, section, key);
  // A stored number wins; otherwise the default text is parsed with IntegerOr, falling back to 0.
  // Option01 keys pass the kind check too and give their raw number, such as 2.
  return n ? *n : IntegerOr(def, 0, INT64_MIN, INT64_MAX);
}

std::u16string ConfigText(const TIniFile& ini, const TConfigContext& context, std::string_view section,
                          std::string_view key) {
  const TConfigKey& row = RequireKey(section, key);
  if (row.Kind != K::Text && row.Kind != K::EncodedText)
    throw std::logic_error("Configuration key " + std::string(key) + " is not a text");
  // Only an absent key takes the default; a key that is present but empty stays empty.
  const auto v = ini.Find(section, key);
  if (!v) return NameFromBytes(RequireDefault(section, key, context));
  // EncodedText values go through DecodeConfigText; plain Text values are converted from their
  // bytes with NameFromBytes.
  return row.Kind == K::EncodedText ? DecodeConfigText(*v) : NameFromBytes(*v);
}

// Reads maxfiles without the table. Absent gives 1000, and a parsed number is kept only when it is
// one of the listed counts. Example: 500 reads as 1000, while 0 and 10000 stay as they are.
int MaxFilesSetting(const TIniFile& ini) {
  const auto v = ini.Find(kMainSection, "maxfiles");
  if (!v) return 1000;
  int64_t n = 0;
  if (!TryParseInteger(*v, n)) return 0;  // empty or not a number: all files
  return n == 0 || n == 100 || n == 1000 || n == 10000 || n == 100000 ? static_cast<int>(n) : 1000;
}

// Absent gives 2; any stored text goes through IntegerOr with 0 as the fallback and 0..2 as the
// bounds.
int DupMethodSetting(const TIniFile& ini) {
  const auto v = ini.Find(kMainSection, "dupmethod");
  if (!v) return 2;
  return static_cast<int>(IntegerOr(*v, 0, 0, 2));
}

// Absent gives 1 but blank text gives 0, unlike the IntegerOr fallback of 1 used for other text,
// with 0..4 as the bounds.
int DecimalPlacesSetting(const TIniFile& ini) {
  const auto v = ini.Find(kMainSection, "decimalplaces");
  if (!v) return 1;
  if (v->find_first_not_of(" \t") == std::string::npos) return 0;
  return static_cast<int>(IntegerOr(*v, 1, 0, 4));
}

// Absent gives 0, the same as the IntegerOr fallback; stored text is bounded to 0..2.
int UIThemeSetting(const TIniFile& ini) {
  const auto v = ini.Find(kMainSection, "uitheme");
  return v ? static_cast<int>(IntegerOr(*v, 0, 0, 2)) : 0;
}
