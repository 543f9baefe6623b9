// The largest-files query: which records of the merged stream (sorted_multi.h) become
// rows of the file view, up to a row limit, with the totals of the rows listed.
//
// It runs in steps so that the window stays responsive: each Step walks a bounded
// number of stream positions and the caller decides whether to go on, stop (a new
// search) or show what it has. Duplicate members under a row are not copied: the view
// reads them from the row record's DupFiles.
//
// Main thread only; the stores must not change between the first and the last Step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "query/filter_types.h"
#include "query/sorted_multi.h"

struct TLargestFilesOptions {
  const TFilters_AND* Filters = nullptr;  // the parsed search text; nil: every record
  bool WholePath = false;    // "Match entire path" (a term with a delimiter forces it)
  bool ShowFolders = false;  // "Folders"
  int64_t Limit = 0;         // rows; below 1: no limit
  TRecordCompare Order = CompareByAllocated;
  bool Reversed = false;
};

struct TFileRow {
  PMFT_RECORD Record;
  int Store;  // index in the store array
};

class TLargestFilesQuery {
 public:
  // Sorts the stores' lists by the options' order when they are not in it already.
  TLargestFilesQuery(TNTFS_FILES_ARRAY& m, TStoreListOrder& order, const TLargestFilesOptions& options);
  // Walks at most `positions` positions of the stream; true once the query is complete
  // (the stream ran out or the row limit was reached).
  bool Step(int64_t positions);
  bool Done() const { return FDone; }
  // Runs the query to its end at once (headless use, tests).
  void Run() {
    while (!Step(1 << 20)) {
    }
  }

  std::vector<TFileRow> Rows;
  int64_t TotFilesNum = 0;
  uint64_t TotFilesSize = 0;
  uint64_t TotFilesAlloc = 0;

 private:
  bool Qualifies(const TMFT_RECORD* r, int store) const;

  const TNTFS_FILES_ARRAY& FM;
  TLargestFilesOptions FOptions;
  bool FFoldersOnly = false;
  std::unique_ptr<TSortedMulti> FMerge;
  bool FDone = false;
};
