// Every section and key of the configuration file, with its kind of value and its
// default, in one table. Readers that take their default from here cannot disagree with
// each other about it, and the administrator overrides know from the same table which
// keys may be forced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

inline constexpr std::string_view kMainSection = "frmQuorvelMain";
inline constexpr std::string_view kExportOptionsSection = "frmExportOptions";
inline constexpr std::string_view kExportTreemapSection = "frmExportTreemap";
inline constexpr std::string_view kCustomFoldersSection = "CustomFolders";
inline constexpr std::string_view kHistorySection = "history";

enum class TConfigValueKind {
  Boolean,      // TRUE / FALSE
  Integer,
  Option01,     // an option stored as the integer 0 or 1
  Text,         // stored as it is
  EncodedText,  // stored through EncodeConfigText
  Placement,    // window placement, written by the settings storage itself
  Obsolete,     // no longer used; deleted when found
};

enum class TConfigDefaultKind {
  Fixed,               // the text in Default
  None,                // absent until written; the reader decides
  Design,              // the control's own value (Default holds it where it is fixed)
  TrueUnlessPortable,  // "TRUE", but "FALSE" in a portable installation
  LanguageCode,        // DefaultLanguageCode
  DocumentsFolder,     // the user's Documents folder
  OwnedElsewhere,      // computed by the code that owns the key (the treemap palette)
};

struct TConfigKey {
  std::string_view Section;
  std::string_view Name;  // a '#' stands for a decimal index in [First, Last]
  int First = 0, Last = 0;  // Last -1: no upper bound
  TConfigValueKind Kind;
  TConfigDefaultKind DefaultKind;
  std::string_view Default;
  bool Overridable;  // an administrator may force its value
};

const std::vector<TConfigKey>& ConfigKeys();
// The table row for a key (names without regard to case), or nullptr.
const TConfigKey* FindConfigKey(std::string_view section, std::string_view key);

// What the computed defaults depend on.
struct TConfigContext {
  bool Portable = false;
  std::string LanguageCode = "en";
  std::string DocumentsFolder;
};
// The default text of a key; nothing for an unknown key and for the kinds None,
// OwnedElsewhere and Design without a fixed value.
std::optional<std::string> ConfigDefault(std::string_view section, std::string_view key,
                                         const TConfigContext& context);

// Typed reads with the table's default. They throw std::logic_error for a key the table
// does not know or gives no default (a program error), never for a bad value: a value
// that does not convert gives the default and a log line, so one damaged line in the
// file cannot stop the other settings from being read.
bool ConfigBool(const TIniFile& ini, const TConfigContext& context, std::string_view section,
                std::string_view key);
int64_t ConfigInteger(const TIniFile& ini, const TConfigContext& context, std::string_view section,
                      std::string_view key);
// Text and EncodedText keys; the latter come back decoded.
std::u16string ConfigText(const TIniFile& ini, const TConfigContext& context, std::string_view section,
                          std::string_view key);

// The keys whose stored value must be brought into range before use.
// maxfiles: 0 (all), 100, 1000, 10000 or 100000, else 1000; empty or not a number: 0.
int MaxFilesSetting(const TIniFile& ini);
// dupmethod: 0 to 2; anything else, empty or not a number: 0; absent: 2.
int DupMethodSetting(const TIniFile& ini);
// decimalplaces: 0 to 4, else 1; empty: 0.
int DecimalPlacesSetting(const TIniFile& ini);
// uitheme: 0 to 2, else 0.
int UIThemeSetting(const TIniFile& ini);
