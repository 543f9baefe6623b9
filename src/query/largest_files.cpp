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
  int store = -1;
  int64_t position = -1;
  while (!FDone && positions-- > 0) {
    if (!FMerge->GetTopRecord(store, position)) {
      FDone = true;
      break;
    }
    PMFT_RECORD r = FM[static_cast<size_t>(store)]->FFileList[static_cast<size_t>(position)];
    if (!Qualifies(r, store)) continue;
    Rows.push_back({r, store});
    ++TotFilesNum;
    TotFilesSize += r->FileSize;
    TotFilesAlloc += r->AllocSize;
    if (FOptions.Limit > 0 && TotFilesNum >= FOptions.Limit) FDone = true;
  }
  if (FDone) FMerge.reset();
  return FDone;
}
