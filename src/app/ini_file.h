// The configuration file's format: an INI text of [section] lines and key=value lines,
// held whole in memory and written back in one piece.
//
// Section and key names match without regard to (ASCII) case. A value is everything
// after the first '=' up to the end of its line, kept exactly as written; only the typed
// reads (integer, Boolean) ignore blanks around it. Of a key given twice the first
// counts; sections given twice are read as one. Comment lines (';' or '#') and lines
// without '=' are dropped when the file is written again.
//
// Both the start-up's plain reads and writes and the window's settings storage use this
// one class, so they always agree on what the file says.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A value that the typed read cannot convert ("abc" read as an integer).
struct TConfigValueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  TIniFile() = default;
  // Loads `fileName`. A missing file is an empty configuration. A file that exists but
  // cannot be read also reads as empty, and the object turns read-only, so that saving
  // never replaces settings that could not be seen.
  explicit TIniFile(std::string fileName);
  // Saves pending changes (see UpdateFile); a failure is logged, not thrown.
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  void LoadFromText(std::string_view text);
  std::string ToText() const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Absent: fallback; empty: 0; not a number: throws TConfigValueError.
  int64_t ReadInteger(std::string_view section, std::string_view key, int64_t fallback) const;
  // TRUE, YES, Y and FALSE, NO, N in any letter case, or a number (0 is false); anything
  // else, and an absent key, gives fallback.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Names and values may not contain line breaks or NUL (they would split the line and
  // plant other keys); such a write throws std::invalid_argument and changes nothing.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // TRUE/FALSE
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  bool Modified() const { return FModified; }
  // A read-only object keeps changes in memory but never writes them to disk.
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool ReadOnly() const { return FReadOnly; }
  // Writes the file (atomically) when something changed since loading or the last
  // write. Throws std::runtime_error when it cannot be written; the file on disk is then
  // unchanged.
  void UpdateFile();

 private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
  };
  const TSection* FindSection(std::string_view name) const;
  TSection* FindSection(std::string_view name);

  std::string FFileName;
  std::vector<TSection> FSections;
  bool FModified = false;
  bool FReadOnly = false;
};

// Reads the file, sets one value and writes it back at once: the plain writer of the
// start-up (-setlanguage). Throws like UpdateFile.
void WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                   std::string_view value);
