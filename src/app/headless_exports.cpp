/*
 * Runs the command-line exports without a window. CsvExportOptionsFrom copies the export settings
 * into CSV options. ExportCsvHeadless expands the file name, creates its folder and exports the
 * whole tree, with the command-line filters and the capacity figures. ExportFileTypesHeadless
 * copies the statistics' rows, describes and sorts them, then writes one file.
 */
#include "app/headless_exports.h"

#include "base/output_name.h"
#include "export/csv_export.h"
#include "export/file_types_export.h"

TCsvExportOptions CsvExportOptionsFrom(const TStartupSettings& s, int treeDecimals) {
  TCsvExportOptions o;
  o.ExportFiles = s.ExportFiles;
  o.ExportFolders = s.ExportFolders;
  o.ExportMftRecNo = s.ExportMftRecNo;
  o.ExportAllDates = s.ExportAllDates;
  o.ExportAllSizes = s.ExportAllSizes;
  o.ExportSplitFileName = s.ExportSplitFileName;
  o.ExportPercentOfParent = s.ExportPercentOfParent;
  o.ExportDriveCapacity = s.ExportDriveCapacity;
  o.ExportMaxDepth = s.ExportMaxDepth;
  o.ExportLimit = s.ExportLimit;
  o.ExportUTCTime = s.ExportUTCTime;
  o.TreeDecimals = treeDecimals;
  return o;
}

std::vector<std::string> ExportCsvHeadless(const TStartupSettings& settings, const TNTFS_FILES_ARRAY& m,
                                           const std::vector<TDiskSizeInfo>& ds, TResultTree& tree,
                                           const std::tm& startTime, int treeDecimals) {
  TCsvExportOptions options = CsvExportOptionsFrom(settings, treeDecimals);
  // Percentages are of the allocated size only when the tree is sorted by its allocated column, as
  // in the window's export job.
  options.PercentOfAllocated = tree.Sort().Column == tcAllocated;
  const std::string name = ExpandNamePlaceholders(settings.Export, startTime);
  CreateOutputFolder(name);
  TTreeExportView view(tree);
  TCsvExport exporter(view, options);
  exporter.SetFilters(settings.Filter, settings.FilterExclude, settings.FilterFullPath);
  exporter.SetDiskSizes(m, ds);
  // No starting points: the export covers the whole tree, one file per source.
  return RunCsvExport(exporter, view, {}, name);
}

std::string ExportFileTypesHeadless(const TStartupSettings& settings, const TFileTypeStats& stats,
                                    const std::tm& startTime, const TDescribeExtension& describe) {
  const std::string name = ExpandNamePlaceholders(settings.ExportFileTypes, startTime);
  CreateOutputFolder(name);
  // The rows are copied, so describing and sorting leave the statistics as they are; rows with an
  // empty extension get no description.
  std::vector<TFileTypeRow> rows = stats.Rows;
  if (describe)
    for (TFileTypeRow& row : rows)
      if (!row.Extension.empty()) row.Description = describe(row.Extension);
  const TFileTypeSortOrder order = FileTypeSortOrder(settings.SortByFileTypes);
  SortFileTypeRows(rows, order);
  // Only the allocated-descending order reaches the writer, as a flag.
  WriteFileTypesCsv(name, rows, order == TFileTypeSortOrder::AllocatedDescending, describe);
  return name;
}
