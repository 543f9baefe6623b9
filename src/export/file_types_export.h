// The file-types table as a CSV file: UTF-8 with a byte-order mark, CR LF, always
// comma-separated. A header, then one line per row in the table's order: the extension
// and the type's description in quotes (a `"` inside doubled, as in the main export),
// the share in percent with three decimals and ".", total size, allocated size, files.
//
// The rows come from the file-type statistics (query/file_type_stats.h); the window
// passes its table's rows and sort, a headless run sorts them by `sortbyfiletypes`
// (headless_exports.h).
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "query/file_type_stats.h"

// The system's name of a file type, by its upper-cased extension (".MP4"); empty when
// unknown. The window's file-association cache; a run without one writes no names.
using TDescribeExtension = std::function<std::u16string(std::u16string_view upperExtension)>;

// Writes the file, replacing an existing one; throws when it cannot be written.
// `allocatedShare`: the table is sorted by its Allocated column, so the share written is
// AllocPercent; otherwise SizePercent.
void WriteFileTypesCsv(const std::string& fileName, const std::vector<TFileTypeRow>& rows,
                       bool allocatedShare, const TDescribeExtension& describe = {});
// One line of the file, CR LF included (for tests and the writer).
void AppendFileTypeLine(std::string& line, const TFileTypeRow& row, bool allocatedShare,
                        const TDescribeExtension& describe = {});

// The name the interactive export proposes: "Quorvel_FT_" + yyyymmddhhnnss + ".csv".
std::string DefaultFileTypesExportName(const std::tm& now);
