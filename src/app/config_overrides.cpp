/*
 * Reads the administrator's override file, checks every value against the key table and the
 * accepted ranges, and copies the values that fit into the user's configuration.
 * TOverrideFile::Parse keeps each line and its line end beside the parsed key=value entries, so
 * that a write-back can change only values. LoadAdminSettings runs on the parsed entries and
 * returns a report, including the lower-cased read-only keys. The write-back path
 * (OverrideWriteBack, then ReplaceOverrideFile, or OverrideValuesText for a helper) reads and
 * parses the file again each time instead of keeping it from start-up.
 */
#include "app/config_overrides.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/config_keys.h"
#include "app/debugutils.h"
#include "app/ini_file.h"
#include "app/int_text.h"
#include "base/ascii_case.h"
#include "platform/file_entry.h"
#include "platform/output_file.h"
#include "platform/read_only_file.h"

namespace {

// An override file is a short hand-written text; anything far larger is not one.
constexpr size_t kMaxOverrideFileSize = 1 << 20;

// Only spaces and tabs are stripped; Parse has already cut a line's final '\r'. A text of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool SameText(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

// The form stored in ReadOnlyKeys, lower-cased so that a lookup ignores case: ("frmQuorvelMain",
// "Language") gives "frmquorvelmain.language".
std::string Lowered(std::string_view section, std::string_view key) {
  return AsciiLowered(std::string(section) + "." + std::string(key));
}

struct TRange {
  std::string_view Key;
  int64_t Lo, Hi;
};

// The ranges the window accepts for each overridable number; keys not listed take any
// value from 0 up. Numbered families are named by their prefix.
constexpr TRange kRanges[] = {
    {"dupmethod", 0, 2},       {"pageindex", 0, 2},          {"uitheme", 0, 2},
    {"decimalplaces", 0, 4},   {"fontheight4", 11, 50},      {"showhorizontallines", 0, 1},
    {"altrowcolors", 0, 1},    {"rowheight4", 1, 500},       {"FormWidth", 1, 99999},
    {"FormHeight", 1, 99999},  {"panTreemap_Height", 0, 99999}, {"panExt_Width", 0, 99999},
    {"FileNodeMinGroupSize", 0, 1000000000}, {"color", 0, 0xFFFFFF},
    {"vst_header_SortColumn", 0, 8}, {"vstfiles_header_SortColumn", 0, 8},
    {"vstext_header_SortColumn", 0, 6}, {"NumCustomFolders", 0, 20}, {"numitems", 0, 20},
    {"FormVersion", 0, 1000000},
};

// maxfiles accepts only its five values. "color" is a prefix family: "color3" falls in
// 0..0xFFFFFF, while a key named just "color" does not match it and takes the general range. The
// first matching row wins; names are compared without regard to case.
bool InRange(std::string_view key, int64_t n) {
  if (SameText(key, "maxfiles")) return n == 0 || n == 100 || n == 1000 || n == 10000 || n == 100000;
  for (const TRange& r : kRanges) {
    const bool family = r.Key == "color";
    if (family ? key.size() > r.Key.size() && SameText(key.substr(0, r.Key.size()), r.Key) : SameText(key, r.Key))
      return n >= r.Lo && n <= r.Hi;
  }
  // Keys not listed: 0 up to INT32_MAX, so any negative number is refused.
  return n >= 0 && n <= INT32_MAX;
}

// A language is a catalogue folder's name: it must never lead out of the locale folder.
bool IsLanguageCode(std::string_view v) {
  if (v.empty() || v.size() > 32 || v.find("..") != std::string_view::npos) return false;
  for (char c : v)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '@' || c == '.'))
      return false;
  return true;
}

// Parse allows tabs inside a line; FittingOverrideValue passes no flag, so a tab in a value is
// refused.
bool HasControlCharacters(std::string_view v, bool tabAllowed = false) {
  for (unsigned char c : v)
    if ((c < 0x20 && !(tabAllowed && c == '\t')) || c == 0x7F) return true;
  return false;
}

// An empty text passes, so a bare "{UTF8}:" is accepted.
bool IsHexText(std::string_view v) {
  if (v.size() % 2) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Reads the file: nothing when it does not exist; `problem` set when it cannot be read.
std::optional<std::string> ReadOverrideText(const std::string& path, std::string& problem) {
  std::string text;
  int err = 0;
  if (!ReadWholeFile(path, text, &err)) {
    // A missing file, or a path part that is not a folder, counts as no file: `problem` stays
    // empty, and LoadAdminSettings then reports Found as false.
    if (err == ENOENT || err == ENOTDIR) return std::nullopt;
    problem = path + " cannot be read: " + std::strerror(err) + "; no override was applied";
    return std::nullopt;
  }
  // The size is checked after the whole file has been read.
  if (text.size() > kMaxOverrideFileSize) {
    problem = path + " is too large to be an override file";
    return std::nullopt;
  }
  return text;
}

}  // namespace

// Example: "/opt/etc:rel:/etc/xdg" tries /opt/etc/Quorvel/ConfigOverride.ini and then
// /etc/xdg/Quorvel/ConfigOverride.ini, skipping "rel". Anything present at a candidate path
// counts, not only a plain file.
std::string OverrideFilePath(const char* xdgConfigDirs) {
  const std::string fallback = std::string("/etc/xdg/Quorvel/") + kOverrideFileName;
  const std::string dirs = xdgConfigDirs && *xdgConfigDirs ? xdgConfigDirs : "/etc/xdg";
  size_t start = 0;
  // The `<=` also visits the empty segment after a trailing ':', which the empty test then skips.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/Quorvel/" + kOverrideFileName;
      if (FileKindOf(candidate) != TFileKind::Missing) return candidate;
    }
    start = end + 1;
  }
  return fallback;
}

bool IsOverrideAllowed(std::string_view section, std::string_view key) {
  const TConfigKey* row = FindConfigKey(section, key);
  return row && row->Overridable;
}

std::optional<std::string> FittingOverrideValue(std::string_view section, std::string_view key,
                                                std::string_view value) {
  const TConfigKey* row = FindConfigKey(section, key);
  // Control characters are checked in the untrimmed value. The typed kinds use the trimmed `v`,
  // while plain Text and EncodedText keep `value` as given.
  if (!row || !row->Overridable || HasControlCharacters(value)) return std::nullopt;
  const std::string_view v = Trimmed(value);
  int64_t n = 0;
  switch (row->Kind) {
    case TConfigValueKind::Boolean: {
      // Case is ignored, so "yes" and "y" both become "TRUE".
      for (std::string_view t : {"TRUE", "YES", "Y", "1"})
        if (SameText(v, t)) return std::string("TRUE");
      for (std::string_view f : {"FALSE", "NO", "N", "0"})
        if (SameText(v, f)) return std::string("FALSE");
      return std::nullopt;
    }
    case TConfigValueKind::Option01:
      if (v == "0" || v == "1") return std::string(v);
      return std::nullopt;
    case TConfigValueKind::Integer:
      if (!TryParseInteger(v, n) || !InRange(key, n)) return std::nullopt;
      // The stored text is printed again from the number, which drops the blanks around it.
      return std::to_string(n);
    case TConfigValueKind::Text:
      if (SameText(key, "language")) {
        if (!IsLanguageCode(v)) return std::nullopt;
        return std::string(v);
      }
      // These two Text keys hold numbers and are checked as integers from 1 to 100000.
      if (SameText(key, "edWidth_Text") || SameText(key, "edHeight_Text")) {
        if (!TryParseInteger(v, n) || n < 1 || n > 100000) return std::nullopt;
        return std::to_string(n);
      }
      return std::string(value);
    case TConfigValueKind::EncodedText:
      // Only a value with the prefix is checked, and only for hex digits in pairs; other text is
      // stored as it is.
      if (value.starts_with("{UTF8}:") && !IsHexText(value.substr(7))) return std::nullopt;
      return std::string(value);
    case TConfigValueKind::Placement:
    case TConfigValueKind::Obsolete:
      return std::nullopt;
  }
  return std::nullopt;
}

// The first pass splits the text into lines and line ends, so that WrittenBack can rebuild it byte
// for byte. Example: "a\r\nb" gives lines "a" and "b" with ends "\r\n" and "". A final "\n" adds
// no empty line.
std::optional<TOverrideFile> TOverrideFile::Parse(std::string_view text, std::string& problem) {
  TOverrideFile f;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.find('\0') != std::string_view::npos) {
    problem = "it holds a NUL byte";
    return std::nullopt;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    std::string end = nl == std::string_view::npos ? "" : "\n";
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
      end = "\r" + end;
    }
    f.FLines.emplace_back(line);
    f.FEnds.push_back(end);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }

  std::string section;
  bool inSection = false;
  for (size_t i = 0; i < f.FLines.size(); ++i) {
    const std::string_view t = Trimmed(f.FLines[i]);
    auto fail = [&](const std::string& why) {
      problem = "line " + std::to_string(i + 1) + " " + why;
      return std::nullopt;
    };
    // Blank lines and comments are skipped before the control-character test, so a comment may
    // hold such characters.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (HasControlCharacters(t, true)) return fail("holds control characters");
    if (t[0] == '[') {
      // The shortest accepted form is "[x]". Brackets inside the name are refused, and "[ ]" fails
      // just below as naming no section.
      if (t.size() < 3 || t.back() != ']' || t.substr(1, t.size() - 2).find_first_of("[]") != std::string_view::npos)
        return fail("is not a proper [section] line");
      section = std::string(Trimmed(t.substr(1, t.size() - 2)));
      if (section.empty()) return fail("names no section");
      inSection = true;
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return fail("is not a comment, a [section] or a key=value line");
    if (!inSection) return fail("gives a value before any [section]");
    const std::string_view key = Trimmed(t.substr(0, eq));
    if (key.empty() || key == "!") return fail("has no key name");
    // The value is trimmed, and the line's index is kept for the write-back.
    f.FEntries.push_back({section, std::string(key), std::string(Trimmed(t.substr(eq + 1))), i});
  }
  return f;
}

// A linear search without regard to case: when a key is repeated, the first line wins.
std::optional<std::string> TOverrideFile::Find(std::string_view section, std::string_view key) const {
  for (const TOverrideLine& e : FEntries)
    if (SameText(e.Section, section) && SameText(e.Key, key)) return e.Value;
  return std::nullopt;
}

// A reset entry marks a line to drop. Lines starting with "!" and keys not allowed are left as
// written.
std::string TOverrideFile::WrittenBack(const TIniFile& config) const {
  std::vector<std::optional<std::string>> lines(FLines.begin(), FLines.end());
  for (const TOverrideLine& e : FEntries) {
    if (e.Key.starts_with('!') || !IsOverrideAllowed(e.Section, e.Key)) continue;
    if (Find(e.Section, "!" + e.Key)) {
      lines[e.LineIndex].reset();  // the read-only value governs this key
      continue;
    }
    const std::string& old = FLines[e.LineIndex];
    const size_t eq = old.find('=');
    // Everything before the value is kept (indent, key, '=', blanks). Example: "  maxfiles = 100"
    // with 1000 in the configuration becomes "  maxfiles = 1000". With an empty value, the whole
    // line is the prefix.
    const size_t valueStart = old.find_first_not_of(" \t", eq + 1);
    const std::string prefix = old.substr(0, valueStart == std::string::npos ? old.size() : valueStart);
    lines[e.LineIndex] = prefix + config.Find(e.Section, e.Key).value_or("");
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i]) out += *lines[i] + FEnds[i];
  return out;
}

bool TAdminOverrides::IsReadOnlyOverride(std::string_view section, std::string_view key) const {
  return ReadOnlyKeys.count(Lowered(section, key)) > 0;
}

TAdminOverrides LoadAdminSettings(const std::string& overrideFile, bool portable, TIniFile& config) {
  TAdminOverrides r;
  r.File = overrideFile;
  LogLine("LoadAdminSettings");
  if (portable) {
    LogLine("LoadAdminSettings - IsPortable - not applicable, exiting");
    return r;
  }
  const auto text = ReadOverrideText(overrideFile, r.Problem);
  if (!text) {
    // A file that exists but cannot be read or is too large still counts as found, so that its
    // problem is reported.
    r.Found = !r.Problem.empty();
    if (r.Found) LogLine("LoadAdminSettings: " + r.Problem);
    else LogLine("LoadAdminSettings: " + overrideFile + " not found - exiting");
    return r;
  }
  r.Found = true;
  std::string problem;
  const auto file = TOverrideFile::Parse(*text, problem);
  if (!file) {
    r.Problem = overrideFile + ": " + problem + "; no override was applied";
    LogLine("LoadAdminSettings: " + r.Problem);
    return r;
  }
  auto ignore = [&r](const std::string& why) {
    LogLine("LoadAdminSettings: " + why);
    r.Ignored.push_back(why);
  };
  // When both KEY and !KEY appear, each of the two lines resolves to the !KEY value, so that value
  // is written and listed once for each line.
  for (const TOverrideLine& e : file->Entries()) {
    const std::string key = e.Key.starts_with('!') ? e.Key.substr(1) : e.Key;
    const std::string name = e.Section + "." + key;
    if (!IsOverrideAllowed(e.Section, key)) {
      ignore(name + " not allowed");
      continue;
    }
    const bool readOnly = file->Find(e.Section, "!" + key).has_value();
    // This lookup always finds a value, since the entry itself matches the search.
    const std::string value = *file->Find(e.Section, readOnly ? "!" + key : key);
    // An empty value is skipped without any Ignored line.
    if (value.empty()) continue;
    const auto fitting = FittingOverrideValue(e.Section, key, value);
    if (!fitting) {
      ignore(name + "=" + value + " does not fit the key; ignored");
      continue;
    }
    try {
      config.WriteString(e.Section, key, *fitting);
    } catch (const std::exception& ex) {
      ignore("Exception setting " + name + "=" + value + " : " + ex.what());
      continue;
    }
    LogLine("LoadAdminSettings: " + name + "=" + *fitting);
    r.Applied.push_back(name + "=" + *fitting);
    // A key is locked only after its value was written.
    if (readOnly) r.ReadOnlyKeys.insert(Lowered(e.Section, key));
  }
  return r;
}

bool CanWriteOverrideFile(const std::string& overrideFile) {
  return MayWrite(overrideFile);
}

std::optional<std::string> OverrideWriteBack(const std::string& overrideFile, bool portable,
                                             const TIniFile& config, std::string* problem) {
  if (portable) return std::nullopt;
  std::string why;
  // With no file, `why` is empty, so `problem` is set to an empty text.
  const auto text = ReadOverrideText(overrideFile, why);
  if (!text) {
    if (problem) *problem = why;
    return std::nullopt;
  }
  const auto file = TOverrideFile::Parse(*text, why);
  if (!file) {
    if (problem) *problem = overrideFile + ": " + why;
    return std::nullopt;
  }
  std::string written = file->WrittenBack(config);
  // A byte-order mark the administrator's editor put there stays.
  if (text->starts_with("\xEF\xBB\xBF")) written = "\xEF\xBB\xBF" + written;
  // An unchanged text gives nothing, so the file is not rewritten needlessly.
  if (written == *text) return std::nullopt;
  return written;
}

void ReplaceOverrideFile(const std::string& overrideFile, std::string_view text) {
  // An exception from writing or committing reaches the caller.
  TOutputFile out(overrideFile);
  out.Write(text);
  out.Commit();
}

std::string OverrideValuesText(const std::string& overrideFile, const TIniFile& config) {
  std::string why;
  const auto text = ReadOverrideText(overrideFile, why);
  // An unreadable or malformed file gives an empty text.
  if (!text) return {};
  const auto file = TOverrideFile::Parse(*text, why);
  if (!file) return {};
  TIniFile values;
  for (const TOverrideLine& e : file->Entries()) {
    if (e.Key.starts_with('!') || !IsOverrideAllowed(e.Section, e.Key)) continue;
    // A key that the configuration does not hold is left out of the text.
    if (const auto v = config.Find(e.Section, e.Key)) values.WriteString(e.Section, e.Key, *v);
  }
  return values.ToText();
}
