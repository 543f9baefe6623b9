#include "query/filter_results.h"

#include <exception>

#include "query/filter_match.h"
#include "query/filter_parse.h"
#include "query/walk_exclusion_filter.h"

namespace {

bool IsBlank(std::u16string_view s) {
  for (char16_t c : s)
    if (c > u' ') return false;
  return true;
}

}  // namespace

void FilterResults(TNTFS_FILES& store, std::u16string_view FilterInclude,
                   std::u16string_view FilterExclude, bool ForceFilterFlag, bool FilterFullPath,
                   bool /*FoldersOnlyFlag*/) {
  if (!ForceFilterFlag && IsBlank(FilterInclude) && IsBlank(FilterExclude)) return;
  bool wholePath = FilterFullPath;
  TFilters_AND include, exclude;
  ParseFilter(FilterInclude, include, wholePath);
  ParseFilter(FilterExclude, exclude, wholePath);
  const char16_t delimiter = store.PathDelimiter();

  TParentPathCache cache;
  for (PMFT_RECORD r : store.FFileList) {
    if (!r) continue;
    TLazyFullPath path(r, delimiter, &cache);
    r->Filtered = !MatchFilters(include, wholePath, true, path);
    // Sizes are tested in the exclude expression too, as the exports and the file-type
    // statistics do: an exclude such as >1G then hides large entries, not everything.
    if (!r->Filtered && !exclude.empty()) r->Filtered = MatchFilters(exclude, wholePath, true, path);
  }
  // Every visible entry's ancestors become visible. A walk stops at the first visible
  // ancestor: that one is visible by its own match (its own walk clears the rest) or was
  // cleared by an earlier walk that went on from it.
  for (PMFT_RECORD r : store.FFileList) {
    if (!r || r->Filtered) continue;
    for (PMFT_RECORD a = r->ParentMFTRec; a && a->Filtered; a = a->ParentMFTRec) a->Filtered = false;
  }
  FreeFilters(include);
  FreeFilters(exclude);
}

bool FoldersOnlyFilterActive(std::u16string_view filtertext, bool wholePath) {
  TFilters_AND filters;
  ParseFilter(filtertext, filters, wholePath);
  const bool result = HasFoldersOnlyItem(filters);
  FreeFilters(filters);
  return result;
}

void FilterAndTotalAfterScan(TNTFS_FILES& store, const TScanFilter& filter, bool WasCSVFile,
                             bool ForceFilterFlag) {
  const bool fo = FoldersOnlyFilterActive(filter.FilterInclude, filter.MatchEntirePath);
  // A folders-only filter compares folder sizes, so they must exist before it runs.
  if (fo) store.CalculateDirSizes(true, WasCSVFile, store.CSVHasFilesFlag, true, true);
  FilterResults(store, filter.FilterInclude, filter.FilterExclude, ForceFilterFlag, filter.MatchEntirePath, fo);
  store.CalculateDirSizes(true, WasCSVFile, store.CSVHasFilesFlag, fo, fo);
}

void ProcessWithFilterLanguage(TNTFS_FILES& store, const std::u16string& FilterInclude,
                               const std::u16string& FilterExclude, bool FilterFullPath,
                               bool foldersonlyflag) {
  if (!store.ExclusionParser) store.ExclusionParser = &ParseWalkExclusion;
  store.ProcessMFTRecords(FilterInclude, FilterExclude, FilterFullPath, foldersonlyflag, true);
}

void RunScanWithFilters(TNTFS_FILES& store, const TScanFilter& filter, bool WasCSVFile,
                        const TScanStep& scan) {
  try {
    const bool fo = FoldersOnlyFilterActive(filter.FilterInclude, filter.MatchEntirePath);
    const TScanStep& step = scan ? scan : TScanStep(&ProcessWithFilterLanguage);
    step(store, std::u16string(), filter.FilterExclude, filter.MatchEntirePath, fo);
    FilterAndTotalAfterScan(store, filter, WasCSVFile);
  } catch (const std::exception& e) {
    store.SetError(e.what());
  } catch (...) {
    store.SetError("unknown error");
  }
}
