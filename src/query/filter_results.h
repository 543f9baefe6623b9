// Applying filters to scan results: every entry of a store is marked visible or hidden
// (its `Filtered` flag) and the folder totals are recomputed, so every view, the treemap
// and the file list show only what passes.
//
// A store is filtered by one thread at a time: its scan thread right after the scan, or
// the main thread when the user applies a filter while no scan runs. Stores of a
// multi-source scan are filtered in parallel; they share no expression.
#pragma once

#include <functional>
#include <string>

#include "engine/store/ntfs_files.h"

// Marks every entry of `store`: hidden unless it passes the include expression and is not
// caught by the exclude expression; then every ancestor of a visible entry is made
// visible, so a visible entry always has a visible path. With `ForceFilterFlag` false and
// two blank texts nothing is touched. `FoldersOnlyFlag` is for the caller's totals; the
// marking does not depend on it.
void FilterResults(TNTFS_FILES& store, std::u16string_view FilterInclude,
                   std::u16string_view FilterExclude, bool ForceFilterFlag, bool FilterFullPath,
                   bool FoldersOnlyFlag);

// True when `filtertext` keeps folders only: some alternative is a non-negated =folders.
// Such a filter hides files but keeps the folders' full sizes.
bool FoldersOnlyFilterActive(std::u16string_view filtertext, bool wholePath);

inline bool GetWasCSVFile(const TNTFS_FILES& store) { return store.WasCSVFile; }
inline bool GetCSVHasFilesFlag(const TNTFS_FILES& store) {
  return store.WasCSVFile ? store.CSVHasFilesFlag : true;
}

// The filter a source's scan runs with.
struct TScanFilter {
  std::u16string FilterInclude;
  std::u16string FilterExclude;
  bool MatchEntirePath = true;
};

// Runs the store's scan (ProcessMFTRecords) with (include, exclude, full path, folders only).
using TScanStep = std::function<void(TNTFS_FILES& store, const std::u16string& FilterInclude,
                                     const std::u16string& FilterExclude, bool FilterFullPath,
                                     bool foldersonlyflag)>;

// The usual scan step: the store's ProcessMFTRecords, with this filter language behind
// the walk's exclusion.
void ProcessWithFilterLanguage(TNTFS_FILES& store, const std::u16string& FilterInclude,
                               const std::u16string& FilterExclude, bool FilterFullPath,
                               bool foldersonlyflag);

// What a source's scan thread does: scan with the exclude expression only (the include
// expression is never applied while walking: a folder that fails it may still hold
// entries that pass), then, for a folders-only filter, totals that ignore the marks;
// then FilterResults and the final totals. An exception from any step is recorded in the
// store (WasError, ErrorMEssage), as the orchestration expects. Without `scan`,
// ProcessWithFilterLanguage scans.
void RunScanWithFilters(TNTFS_FILES& store, const TScanFilter& filter, bool WasCSVFile,
                        const TScanStep& scan = {});
// The part after the scan itself: folders-only totals, FilterResults, final totals.
// `ForceFilterFlag`: mark every entry even when both texts are blank (making everything
// visible again), as applying a filter to shown results does.
void FilterAndTotalAfterScan(TNTFS_FILES& store, const TScanFilter& filter, bool WasCSVFile,
                             bool ForceFilterFlag = false);
