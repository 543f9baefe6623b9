// Administrator overrides: values an administrator forces on every user of the machine.
//
// The file is the first Quorvel/ConfigOverride.ini found in $XDG_CONFIG_DIRS (else
// /etc/xdg/Quorvel/ConfigOverride.ini). Its sections and keys are those of Quorvel3.ini;
// a key written "!KEY" is a read-only override of KEY. At every start of an installation
// that is not portable, before anything reads the configuration, each allowed override
// is copied into the user's configuration; the read-only ones also lock their options in
// the window for users who are not administrators. An administrator is a user who can
// write the override file. When an administrator's program saves its settings, the
// plain overrides follow the user's current values (comments and order kept), and a
// plain key that has a read-only twin is removed, so the read-only value governs.
//
// The file is read strictly: one line that is not a comment, a [section] or a
// key=value line, a key before any section, or a file that cannot be read, and the file
// is ignored whole (reported once) and never written back into: half an administrator's
// intention applied is worse than none. A value that does not fit its key (text for a
// number, a number out of range) is skipped with a log line and never reaches the
// user's configuration.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

inline constexpr const char* kOverrideFileName = "ConfigOverride.ini";

// The override file for a value of $XDG_CONFIG_DIRS (null or empty: the default,
// /etc/xdg): the first <dir>/Quorvel/ConfigOverride.ini that exists, else the one under
// /etc/xdg. Relative folders in the list are skipped, as the XDG rules say.
std::string OverrideFilePath(const char* xdgConfigDirs);

// Only keys of the fixed list may be overridden (names without regard to case).
bool IsOverrideAllowed(std::string_view section, std::string_view key);

// The value to store for an override of `key`, in the form the program writes it
// (Booleans as TRUE/FALSE, blanks around numbers dropped), or nothing when it does not
// fit the key.
std::optional<std::string> FittingOverrideValue(std::string_view section, std::string_view key,
                                                std::string_view value);

// One key=value line of the override file.
struct TOverrideLine {
  std::string Section;
  std::string Key;  // as written, "!" included
  std::string Value;
  size_t LineIndex = 0;  // among the file's lines
};

// The override file, parsed; its text is kept so that a write-back changes only the
// values it must.
class TOverrideFile {
 public:
  // Nothing, with `problem` saying which line is wrong, when the text is malformed.
  static std::optional<TOverrideFile> Parse(std::string_view text, std::string& problem);

  const std::vector<TOverrideLine>& Entries() const { return FEntries; }
  // The value of `key` ("!KEY" for the read-only one) in `section`; the first counts.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // The text after a write-back of `config`'s current values: every plain allowed key
  // takes the configuration's value (empty when it has none), a plain key with a
  // read-only twin is removed, everything else (comments, blank lines, order, line
  // ends, read-only values, keys not allowed) stays as it was.
  std::string WrittenBack(const TIniFile& config) const;

 private:
  std::vector<std::string> FLines;  // without their line ends
  std::vector<std::string> FEnds;   // "\n", "\r\n" or "" (the last line)
  std::vector<TOverrideLine> FEntries;
};

// What applying the overrides did.
struct TAdminOverrides {
  std::string File;          // the override file looked at
  bool Found = false;        // it exists
  std::string Problem;       // why it was ignored whole (unreadable or malformed)
  std::vector<std::string> Applied;  // "section.key=value", in the order applied
  std::vector<std::string> Ignored;  // one line per value not applied, with the reason
  std::set<std::string> ReadOnlyKeys;  // "section.key" in lower case
  bool Administrator = false;  // this user can write the file (set at start-up)

  bool IsReadOnlyOverride(std::string_view section, std::string_view key) const;
};

// Reads `overrideFile` and writes every override that applies into `config` (saved by
// the caller). A portable installation, a missing file or a damaged one changes nothing.
TAdminOverrides LoadAdminSettings(const std::string& overrideFile, bool portable, TIniFile& config);

// Whether this user may write the override file directly (an administrator).
bool CanWriteOverrideFile(const std::string& overrideFile);

// The write-back of `config`'s values into `overrideFile`: the new text, or nothing when
// there is nothing to write (a portable installation, no file, a damaged file, or no
// value changed). `problem` says why a damaged or unreadable file was left alone.
std::optional<std::string> OverrideWriteBack(const std::string& overrideFile, bool portable,
                                             const TIniFile& config, std::string* problem = nullptr);

// Writes the new text in place of the file, keeping its permissions. Throws with the
// reason.
void ReplaceOverrideFile(const std::string& overrideFile, std::string_view text);

// The values a write-back needs, as an INI text: every plain allowed key of the override
// file with `config`'s current value. The privileged helper gets this on its input
// and makes the same write-back as an administrator's program would.
std::string OverrideValuesText(const std::string& overrideFile, const TIniFile& config);
