/*
 * Runs the largest-files query in steps. The constructor works out the folders-only and whole-path
 * flags from the filter, sorts the store lists by the chosen order and builds a merge over them.
 * Each Step then pulls merged records, keeps the ones Qualifies accepts as rows and adds each
 * row's size and allocation to the totals, until the row limit or the end of the stream.
 */
#include "query/largest_files.h"

#include "query/filter_match.h"
#include "query/filter_parse.h"

namespace {
// A plain (non-expression) term naming a path delimiter means the user typed a path.
bool HasPathTerm(const TFilters_AND& filters) {
  for (const TFilters_OR& group : filters)
    for (const TFilterItem& item : group)
      if (!item.regex && item.backslash) return true;
  return false;
}
}  // namespace

TLargestFilesQuery::TLargestFilesQuery(TNTFS_FILES_ARRAY& m, TStoreListOrder& order,
                                       const TLargestFilesOptions& options)
    : FM(m), FOptions(options) {
  if (FOptions.Filters) {
    FFoldersOnly = HasFoldersOnlyItem(*FOptions.Filters);
    // A plain term containing a delimiter turns on whole-path matching even when the option is
    // off.
    FOptions.WholePath = FOptions.WholePath || HasPathTerm(*FOptions.Filters);
  }
  order.SortStoreLists(m, FOptions.Order);
  FMerge = std::make_unique<TSortedMulti>(m, FOptions.Order, FOptions.Reversed);
}

bool TLargestFilesQuery::Qualifies(const TMFT_RECORD* r, int store) const {
  if (!r || r->Filtered) return false;
  if (r->IsFolder() && !FOptions.ShowFolders && !FFoldersOnly) return false;
  if (!FOptions.Filters || FOptions.Filters->empty()) return true;
  return MatchFilters(r, *FOptions.Filters, FOptions.WholePath, true, FM[static_cast<size_t>(store)]->PathDelimiter());
}

bool TLargestFilesQuery::Step(int64_t positions) {
  if (!FDone) {
    const bool exhausted = FMerge->Step(positions, [this](PMFT_RECORD r, int store) {
      if (!Qualifies(r, store)) return true;
      Rows.push_back({r, store});
      ++TotFilesNum;
      TotFilesSize += r->FileSize;
      TotFilesAlloc += r->AllocSize;
      // With Limit 3, the third kept row sets FDone, and the lambda's false return stops the merge
      // inside this same step.
      if (FOptions.Limit > 0 && TotFilesNum >= FOptions.Limit) FDone = true;
      return !FDone;
    });
    FDone = FDone || exhausted;
  }
  // Once done, the merge and its per-store positions are released; later calls skip the merge and
  // keep returning true.
  if (FDone) FMerge.reset();
  return FDone;
}
