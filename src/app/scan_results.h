// The results shown: the stores of the last finished scan (`m`), their capacity
// figures (`ds`), the results tree and the file-type statistics, with the three things
// that change them: Load a finished scan, ApplyFilter again, Clear.
//
// One object for both front ends: the window owns one and reads it from its views; the
// command line loads one and exports from it. Nothing here knows of a window.
//
// Threading: main thread only. A scan in progress never touches this object: its stores
// belong to the orchestrator until Finish hands them over, and only Load takes them in,
// so clearing or re-filtering the shown results while a new scan runs is always safe.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/scan_orchestration.h"
#include "query/file_type_stats.h"
#include "query/filter_results.h"
#include "query/sorted_multi.h"
#include "tree/result_tree.h"

struct TResultsOptions {
  TScanFilter Filter;        // the filter the scan ran with (folders-only hides file nodes)
  TTreeSort Sort;            // the tree's order
  // Extra filters the file-type statistics follow (the command line's); nil for none.
  const THeadlessFileTypeFilter* FileTypeFilter = nullptr;
};

class TScanResults {
 public:
  TScanResults() = default;
  TScanResults(const TScanResults&) = delete;
  TScanResults& operator=(const TScanResults&) = delete;

  // Takes over a finished scan, replacing what was shown: its stores, figures and
  // errors; builds the tree in `options.Sort` order and the file-type statistics.
  // False when a store has no root folder (the window says "未找到 MFT 根!"); the
  // stores are kept, the tree holds the stores before it.
  bool Load(TScanOutcome&& scan, const TResultsOptions& options);

  // Marks every entry of every store by `filter` again and re-totals (empty texts make
  // everything visible), then rebuilds the tree (same order) and the statistics.
  void ApplyFilter(const TScanFilter& filter);

  // Live changes added an entry to a store (AddLateEntry): it has no place in its
  // folder's children, the name order or the tree until Reload.
  void NoteEntryAdded(PMFT_RECORD entry) { FAddedEntries.emplace(entry->ParentMFTRec, entry); }
  // The entry added under `folder` since the last Reload with the name `name`, or nil.
  PMFT_RECORD AddedEntry(const TMFT_RECORD* folder, std::u16string_view name) const;
  // ApplyFilter with the filter shown: marks, totals, the name order when entries were
  // added, the tree and the statistics made again. Node ids of the old tree are gone.
  void Reload();

  // The filter the shown results were made with.
  const TScanFilter& ShownFilter() const { return FOptions.Filter; }

  // Drops everything shown; the stores are freed.
  void Clear();
  bool Empty() const { return m.empty(); }
  // Whether any slot holds a store (a scan whose every source failed holds none).
  bool HasStores() const;

  TNTFS_FILES_ARRAY m;               // one slot per source; a failed source's slot is empty
  std::vector<TDiskSizeInfo> ds;     // per slot of m
  std::vector<TScanSource> Sources;  // what each slot was made for
  std::vector<TScanError> Errors;    // the sources of the last scan that failed
  std::u16string CurrentDrive;
  double ScanSeconds = 0;
  bool Cancelled = false;
  PMFT_RECORD ExtractedRoot = nullptr;
  // Declared after the stores they point into, so they go first.
  TResultTree Tree;
  TFileTypeStats FileTypes;  // ExtSizes and the rows of the file-types table
  // The order the stores' record lists are in (LastSortMethod); whoever changes totals
  // or marks outside Load and ApplyFilter (live changes) calls ListOrder.Forget().
  TStoreListOrder ListOrder;

 private:
  bool Rebuild();
  TResultsOptions FOptions;
  std::unordered_multimap<const TMFT_RECORD*, PMFT_RECORD> FAddedEntries;  // by folder
};
