// The languages the window can be shown in: a table that names every language code, and
// the list the Language dialog offers, one entry per catalogue folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The table's lines, "code name": an empty first line, the two-letter codes in
// alphabetical order with regional codes after their language, then the two Chinese
// scripts. Some names end with a blank, as they always have.
const std::vector<std::string>& LanguageTable();

// The table line naming a code, found without regard to letter case; -1 when none does.
int FindLanguageLine(std::string_view code);

// What the Language menu shows of the language in use: the code, a blank and the table's
// English name, blanks trimmed at both ends ("en English", or "zh_CN" for a code the table
// does not name).
std::string LanguageCaptionSuffix(std::string_view code);

struct TLanguageEntry {
  std::string Text;  // "English (en)", or "(folder)" for a folder the table does not name
  int TableLine = -1;
  std::string Folder;
  // The language code choosing this entry sets: the table's spelling, or the folder's.
  std::string Code() const;
};

struct TLanguageChoice {
  std::vector<TLanguageEntry> Entries;
  int Selected = -1;  // the entry of the current language; -1 when none is
};

// One entry per folder name (names beginning with "." are left out), in the order given;
// a folder is looked up in the table without regard to letter case.
TLanguageChoice LanguageChoice(const std::vector<std::string>& folders, std::string_view currentCode);

// The sub-folders of the catalogue folder, in name order (none when it is missing).
std::vector<std::string> LanguageFolders(const std::string& localeFolder);
