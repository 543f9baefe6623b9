#include "app/scan_results.h"

bool TScanResults::Load(TScanOutcome&& scan, const TResultsOptions& options) {
  Clear();
  m = std::move(scan.m);
  ds = std::move(scan.ds);
  Sources = std::move(scan.Sources);
  Errors = std::move(scan.Errors);
  CurrentDrive = std::move(scan.CurrentDrive);
  ScanSeconds = scan.ScanSeconds;
  Cancelled = scan.Cancelled;
  ExtractedRoot = scan.ExtractedRoot;
  FOptions = options;
  return Rebuild();
}

void TScanResults::ApplyFilter(const TScanFilter& filter) {
  FOptions.Filter = filter;
  Reload();
}

void TScanResults::Reload() {
  // The tree keeps the order it is shown in (a header click since the scan included).
  FOptions.Sort = Tree.Sort();
  // The tree's file-group nodes copy records' totals: they go before the totals change.
  Tree.Clear();
  for (const auto& store : m)
    if (store) FilterAndTotalAfterScan(*store, FOptions.Filter, GetWasCSVFile(*store), true);
  // The totals gave added entries their folders; now they get their place by name.
  if (!FAddedEntries.empty()) NumberNamesAcrossStores(m);
  FAddedEntries.clear();
  Rebuild();
}

PMFT_RECORD TScanResults::AddedEntry(const TMFT_RECORD* folder, std::u16string_view name) const {
  const auto [first, last] = FAddedEntries.equal_range(folder);
  for (auto i = first; i != last; ++i)
    if (std::u16string_view(i->second->Filename, NameLength(*i->second)) == name) return i->second;
  return nullptr;
}

bool TScanResults::Rebuild() {
  // New totals or marks: the lists' order by them is gone.
  ListOrder.Forget();
  // A folders-only filter keeps the folders' full sizes and shows no files.
  Tree.FileNodesEnabled = !FoldersOnlyFilterActive(FOptions.Filter.FilterInclude, FOptions.Filter.MatchEntirePath);
  const bool loaded = Tree.LoadTree(m);
  Tree.SetSort(FOptions.Sort);
  FileTypes.BuildFileTypeStats(m, FOptions.FileTypeFilter);
  return loaded;
}

void TScanResults::Clear() {
  FAddedEntries.clear();
  ListOrder.Forget();
  FileTypes.ClearFileTypeStats();
  Tree.Clear();
  m.clear();
  ds.clear();
  Sources.clear();
  Errors.clear();
  CurrentDrive.clear();
  ScanSeconds = 0;
  Cancelled = false;
  ExtractedRoot = nullptr;
}

bool TScanResults::HasStores() const {
  for (const auto& s : m)
    if (s) return true;
  return false;
}
