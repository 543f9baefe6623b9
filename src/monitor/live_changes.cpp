#include "monitor/live_changes.h"

#include "app/drive_utils.h"
#include "base/name_codec.h"
#include "query/filter_results.h"

std::string WatchedFolderOf(const TScanResults& results, size_t slot) {
  if (slot >= results.m.size() || !results.m[slot]) return {};
  const TNTFS_FILES& store = *results.m[slot];
  if (slot < results.Sources.size()) {
    const TSourceKind kind = results.Sources[slot].Kind;
    if (kind == DT_MFTFILE || kind == DT_CSVFILE || kind == DT_MTPDEVICE) return {};
  }
  if (store.WasCSVFile || store.PathDelimiter() != u'/' || !store.MFTRoot) return {};
  // An image read through its table is rooted at the image file: TFolderMon refuses it.
  return NameToBytes(store.GetFullPath(store.MFTRoot));
}

bool ApplyFolderChange(TScanResults& results, size_t slot, const TFolderItemInfo& item,
                       std::vector<TNodeId>& DeletedNodesList) {
  if (item.Action != faRemoved) return true;
  if (item.Name.find_first_not_of(u' ') == std::u16string::npos) return false;
  if (results.CurrentDrive.empty() || slot >= results.m.size() || !results.m[slot]) return false;
  // Below the root of the source whose monitor reported it: another source may hold
  // the same relative path, or even the same folder.
  const TNodeId root = results.Tree.RootNodeOf(results.m[slot].get());
  if (root == kNoNode) return false;
  const TNodeId node = results.Tree.FindNodeByPath(root, item.Name);
  if (node == kNoNode) return false;
  const size_t before = DeletedNodesList.size();
  results.Tree.MarkDeleted(node, DeletedNodesList);
  return DeletedNodesList.size() != before;
}

void RefreshTotals(TScanResults& results, const TScanFilter& filter) {
  const bool foldersOnly = FoldersOnlyFilterActive(filter.FilterInclude, filter.MatchEntirePath);
  for (size_t i = 0; i < results.m.size(); ++i) {
    if (!results.m[i]) continue;
    TNTFS_FILES& store = *results.m[i];
    // The same totals the filter left: ignoring the hidden files' marks under a
    // folders-only filter, else those files would drop out of every folder's size.
    store.CalculateDirSizes(true, GetWasCSVFile(store), store.CSVHasFilesFlag, foldersOnly, foldersOnly);
    if (i < results.ds.size()) {
      const std::string folder = WatchedFolderOf(results, i);
      if (!folder.empty()) GetDiskSizeInfo(NameFromBytes(folder), results.ds[i]);
      results.ds[i].usedspace = store.MFTRoot ? store.MFTRoot->SubFoldersTotSizeAlloc : 0;
    }
  }
  results.Tree.RefreshFileGroupTotals();
  // The record lists were sorted by the old totals.
  results.ListOrder.Forget();
}
