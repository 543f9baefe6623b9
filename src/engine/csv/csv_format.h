// Rules of the CSV/TSV export format that the export and the import must agree on.
#pragma once

#include <string>
#include <string_view>

// A source or output name that means the CSV format: ".csv" or ".tsv" in any case.
bool IsCSVFileName(std::u16string_view name);
// Tab for ".tsv" (any case), comma otherwise.
char CSVSeparatorFor(std::u16string_view fileName);

// A file row's path ends in "." when the name has no dot of its own, so that it still
// reads as a file without extension. Linux names may end in dots, so the mark is also
// added when trailing dots are the name's only dots ("README." is written "README.."):
// the import then takes exactly one off and every name comes back as it was.
bool CSVNeedsDotSuffix(std::u16string_view name);
// The file name an exported path component stands for (the mark taken off).
std::u16string_view CSVNameFromExported(std::u16string_view exported);
