/*
 * Name rules shared by CSV export and import: the file type, the separator, and the dot mark for
 * names without an extension.
 */
#include "engine/csv/csv_format.h"

#include "base/ascii_case.h"

namespace {

bool EndsWithNoCase(std::u16string_view s, std::u16string_view lowerSuffix) {
  if (s.size() < lowerSuffix.size()) return false;
  s.remove_prefix(s.size() - lowerSuffix.size());
  return AsciiLowered(s) == lowerSuffix;
}

}  // namespace

bool IsCSVFileName(std::u16string_view name) {
  return EndsWithNoCase(name, u".csv") || EndsWithNoCase(name, u".tsv");
}

char CSVSeparatorFor(std::u16string_view fileName) {
  return EndsWithNoCase(fileName, u".tsv") ? '\t' : ',';
}

bool CSVNeedsDotSuffix(std::u16string_view name) {
  size_t n = name.size();
  while (n > 0 && name[n - 1] == u'.') --n;
  return name.substr(0, n).find(u'.') == std::u16string_view::npos;
}

std::u16string_view CSVNameFromExported(std::u16string_view exported) {
  // Only a dot the export would have added comes off: "README.." gives "README.", while "a.b."
  // stays as it is.
  if (!exported.empty() && exported.back() == u'.' && CSVNeedsDotSuffix(exported))
    exported.remove_suffix(1);
  return exported;
}
