// The two exports a command line asks for by `export` and `exportfiletypes`, each one
// call for the headless run. They take the run's stores, the tree in the order `sortby`
// gave it and the source's capacity figures, expand %d/%t in the file name with the
// run's start time and create the file's folder. Both throw, naming the file and the
// reason, when a file cannot be written, so that the run ends with a failure instead of
// a missing or half-written file.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "app/startup_settings.h"
#include "engine/store/ntfs_files.h"
#include "export/csv_row_format.h"
#include "export/file_types_export.h"
#include "query/file_type_stats.h"
#include "tree/result_tree.h"

// The export options a command line gives (TStartupSettings' export… settings).
TCsvExportOptions CsvExportOptionsFrom(const TStartupSettings& settings, int treeDecimals);

// The CSV/TSV export of the whole tree, with the command-line filters: one file per
// source (`name`, `name_1`, ...). Returns the files written.
std::vector<std::string> ExportCsvHeadless(const TStartupSettings& settings, const TNTFS_FILES_ARRAY& m,
                                           const std::vector<TDiskSizeInfo>& ds, TResultTree& tree,
                                           const std::tm& startTime, int treeDecimals);

// The file-types export: the statistics built with the command-line filters
// (TScanResults does), sorted by `sortbyfiletypes`. Returns the file written.
// `describe` names the types (nil: the descriptions stay empty).
std::string ExportFileTypesHeadless(const TStartupSettings& settings, const TFileTypeStats& stats,
                                    const std::tm& startTime, const TDescribeExtension& describe = {});
