#include "monitor/live_changes.h"

#include "app/drive_utils.h"
#include "base/name_codec.h"
#include "engine/walk/entry_record.h"
#include "platform/dir_listing.h"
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
      results.ds[i].usedspace = store.MFTRoot ? store.MFTRoot->SubFoldersTotSizeAlloc() : 0;
    }
  }
  results.Tree.RefreshFileGroupTotals();
  // The record lists were sorted by the old totals.
  results.ListOrder.Forget();
}

namespace {

bool FilterShown(const TScanFilter& f) { return !f.FilterInclude.empty() || !f.FilterExclude.empty(); }

// The last component of a path relative to the watched folder.
std::u16string_view LeafName(std::u16string_view path) {
  const size_t cut = path.rfind(u'/');
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

// The folder record a relative path's last component belongs in, when the tree shows it.
PMFT_RECORD ShownFolderOf(TScanResults& results, size_t slot, std::u16string_view path) {
  if (slot >= results.m.size() || !results.m[slot]) return nullptr;
  const TNodeId root = results.Tree.RootNodeOf(results.m[slot].get());
  if (root == kNoNode) return nullptr;
  const size_t cut = path.rfind(u'/');
  const TNodeId node = cut == std::u16string_view::npos ? root : results.Tree.FindNodeByPath(root, path.substr(0, cut));
  return node == kNoNode ? nullptr : results.Tree.Data(node).Record;
}

}  // namespace

TLiveEffect ApplyNewOrChangedFile(TScanResults& results, size_t slot, const TFolderItemInfo& item) {
  if (item.Action != faNew && item.Action != faModified && item.Action != faRenamedNew) return TLiveEffect::None;
  if (item.Name.empty() || slot >= results.m.size() || !results.m[slot]) return TLiveEffect::None;
  TNTFS_FILES& store = *results.m[slot];
  std::string path = WatchedFolderOf(results, slot);
  if (path.empty()) return TLiveEffect::None;
  if (path.back() != '/') path += '/';
  path += NameToBytes(item.Name);
  TEntryStat st;
  if (StatPath(path.c_str(), st) != 0 || st.IsFolder()) return TLiveEffect::None;

  PMFT_RECORD folder = ShownFolderOf(results, slot, item.Name);
  if (!folder || !folder->IsFolder() || folder->Deleted) return TLiveEffect::None;
  const std::u16string_view name = LeafName(item.Name);
  const std::string nameBytes = NameToBytes(name);
  PMFT_RECORD known = nullptr;
  for (PMFT_RECORD r : folder->Children())
    if (!r->Deleted && std::u16string_view(r->Filename, NameLength(*r)) == name) known = r;
  if (!known) known = results.AddedEntry(folder, name);
  if (known) {
    if (known->IsFolder()) return TLiveEffect::None;  // a folder replaced by a file: the next scan tells
    const TMFT_RECORD before = *known;
    DescribeEntry(*known, nameBytes, st.Kind, &st);
    const bool changed = before.FileSize != known->FileSize || before.AllocSize != known->AllocSize ||
                         before.ModifiedDate != known->ModifiedDate || before.DOSAttrib != known->DOSAttrib;
    return changed ? TLiveEffect::Totals : TLiveEffect::None;
  }
  if (FilterShown(results.ShownFilter())) return TLiveEffect::None;
  PMFT_RECORD added = store.AddLateEntry(folder, name);
  if (!added) return TLiveEffect::None;
  DescribeEntry(*added, nameBytes, st.Kind, &st);
  results.NoteEntryAdded(added);
  return TLiveEffect::Entries;
}

TLiveEffect ApplyLiveChange(TScanResults& results, size_t slot, const TFolderItemInfo& item,
                            std::vector<TNodeId>& DeletedNodesList, bool applyNewAndChanged) {
  if (!applyNewAndChanged)
    return ApplyFolderChange(results, slot, item, DeletedNodesList) ? TLiveEffect::Totals : TLiveEffect::None;
  if (item.Action == faRemoved || item.Action == faRenamedOld) {
    const TFolderItemInfo removal{item.Name, faRemoved};
    if (ApplyFolderChange(results, slot, removal, DeletedNodesList)) return TLiveEffect::Totals;
    // Gone again before the tree showed it.
    const PMFT_RECORD folder = ShownFolderOf(results, slot, item.Name);
    const PMFT_RECORD added = folder ? results.AddedEntry(folder, LeafName(item.Name)) : nullptr;
    if (!added || added->Deleted) return TLiveEffect::None;
    added->Deleted = true;
    return TLiveEffect::Totals;
  }
  return ApplyNewOrChangedFile(results, slot, item);
}
