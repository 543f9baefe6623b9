/*
 * Keeps a configuration file as a list of sections, each a list of key/value pairs in file order,
 * parsed by LoadFromText and rebuilt by ToText. Every lookup goes through FindSection and
 * SameName, so matching ignores ASCII case while stored names keep their spelling. Writes change
 * only memory and set FModified; UpdateFile, called directly or by the destructor, turns that flag
 * into one whole-file write, which FReadOnly or an empty file name blocks.
 */
#include "app/ini_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/ascii_case.h"
#include "app/debugutils.h"
#include "app/int_text.h"
#include "platform/output_file.h"
#include "platform/read_only_file.h"

namespace {

bool SameName(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

void CheckName(std::string_view what, std::string_view name, std::string_view forbidden) {
  // Rejects names that loading could not give back: load trims blanks and tabs around names, so
  // such a name would come back shorter, and `forbidden` lists characters that would end or
  // redirect the line.
  if (name.empty() || HasLineBreakOrNul(name) || name.find_first_of(forbidden) != std::string_view::npos ||
      Trim(name).size() != name.size())
    throw std::invalid_argument("Invalid configuration " + std::string(what) + " name \"" + std::string(name) + "\"");
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {
  std::string text;
  int err = 0;
  if (ReadWholeFile(FFileName, text, &err)) {
    LoadFromText(text);
  } else if (err != ENOENT) {
    FReadOnly = true;
    LogLine("Configuration file " + FFileName + " cannot be read (" + std::strerror(err) +
            "); settings will not be saved");
  }
}

TIniFile::~TIniFile() {
  // A destructor must not let an exception out, so a failed save ends as a log line.
  try {
    UpdateFile();
  } catch (const std::exception& e) {
    LogLine(std::string("Configuration not saved: ") + e.what());
  }
}

void TIniFile::LoadFromText(std::string_view text) {
  FSections.clear();
  FModified = false;
  // Three leading marker bytes are dropped so the first line can still begin with '['.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  TSection* current = nullptr;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without '\n' is still read; the rest then becomes empty and the loop ends.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      const size_t close = trimmed.find(']');
      if (close == std::string_view::npos) continue;
      // Text after ']' is ignored and the name trimmed: "[ Main ] x" opens section "Main"; a
      // repeated header reopens the earlier section, so its keys merge.
      const std::string_view name = Trim(trimmed.substr(1, close - 1));
      current = FindSection(name);
      if (!current) current = &FSections.emplace_back(TSection{std::string(name), {}});
      continue;
    }
    // '=' is searched in the untrimmed line and the value taken untrimmed: "k = v " gives key "k"
    // and value " v ". Lines before any header are dropped.
    const size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    bool known = false;
    // Of duplicate keys only the first is kept, which is also the one Find would return.
    for (const auto& kv : current->Values) known = known || SameName(kv.first, key);
    if (!known) current->Values.emplace_back(std::string(key), std::string(line.substr(eq + 1)));
  }
}

std::string TIniFile::ToText() const {
  std::string out;
  for (const TSection& s : FSections) {
    // A blank line separates sections; comment lines and dropped lines are not reproduced.
    if (!out.empty()) out += '\n';
    out += '[' + s.Name + "]\n";
    for (const auto& [key, value] : s.Values) out += key + '=' + value + '\n';
  }
  return out;
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  for (const TSection& s : FSections)
    if (SameName(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  if (const TSection* s = FindSection(section))
    for (const auto& [k, v] : s->Values)
      if (SameName(k, key)) return v;
  return std::nullopt;
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const TSection& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TIniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (const TSection* s = FindSection(section))
    for (const auto& kv : s->Values) names.push_back(kv.first);
  return names;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
  const auto v = Find(section, key);
  return v ? *v : std::string(fallback);
}

int64_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int64_t fallback) const {
  const auto v = Find(section, key);
  if (!v) return fallback;
  // A blank value reads as 0, not as fallback: "k=" gives 0 while a missing k gives fallback.
  if (Trim(*v).empty()) return 0;
  int64_t n = 0;
  if (!TryParseInteger(*v, n))
    throw TConfigValueError("'" + *v + "' is not a valid integer value for " + std::string(section) +
                            "." + std::string(key));
  return n;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  const auto v = Find(section, key);
  if (!v) return fallback;
  const std::string_view t = Trim(*v);
  for (std::string_view yes : {"TRUE", "YES", "Y"})
    if (SameName(t, yes)) return true;
  for (std::string_view no : {"FALSE", "NO", "N"})
    if (SameName(t, no)) return false;
  int64_t n = 0;
  return TryParseInteger(t, n) ? n != 0 : fallback;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Brackets would end or open a header line; in a key, '=' would split it and ';' or '#' could
  // make it read as a comment.
  CheckName("section", section, "[]");
  CheckName("key", key, "=[;#");
  if (HasLineBreakOrNul(value))
    throw std::invalid_argument("Configuration value of " + std::string(key) + " contains a line break");
  TSection* s = FindSection(section);
  if (!s) s = &FSections.emplace_back(TSection{std::string(section), {}});
  for (auto& [k, v] : s->Values)
    if (SameName(k, key)) {
      // Writing the same value again leaves FModified unset, so UpdateFile then writes nothing.
      if (v != value) {
        v = std::string(value);
        FModified = true;
      }
      return;
    }
  s->Values.emplace_back(std::string(key), std::string(value));
  FModified = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "TRUE" : "FALSE");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  // Only the first match is removed; loading keeps one entry per key and WriteString reuses a
  // found key, so there is no second. An absent key leaves FModified as it was.
  if (TSection* s = FindSection(section))
    for (auto it = s->Values.begin(); it != s->Values.end(); ++it)
      if (SameName(it->first, key)) {
        s->Values.erase(it);
        FModified = true;
        return;
      }
}

void TIniFile::EraseSection(std::string_view section) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (SameName(it->Name, section)) {
      FSections.erase(it);
      FModified = true;
      return;
    }
}

void TIniFile::UpdateFile() {
  // A default-constructed object has no file name and so never writes.
  if (!FModified || FReadOnly || FFileName.empty()) return;
  WriteWholeFile(FFileName, ToText());
  // Cleared only after the write returns; if WriteWholeFile throws, the flag stays set and a later
  // UpdateFile or the destructor tries again.
  FModified = false;
}

void WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                   std::string_view value) {
  TIniFile ini(fileName);
  // Without this check the write would replace settings that could not be read with this one
  // value.
  if (ini.ReadOnly()) throw std::runtime_error("Could not read " + fileName);
  ini.WriteString(section, key, value);
  try {
    ini.UpdateFile();
  } catch (...) {
    ini.SetReadOnly(true);  // reported here; the destructor must not try again
    throw;
  }
}
