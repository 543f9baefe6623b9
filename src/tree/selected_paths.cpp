#include "tree/selected_paths.h"

#include <algorithm>
#include <unordered_set>

std::u16string ParentFolderOf(std::u16string_view path, char16_t delimiter) {
  const size_t at = path.rfind(delimiter);
  if (at == std::u16string_view::npos) return {};
  // The root of a POSIX path keeps its slash; "C:\x" keeps "C:".
  if (at == 0) return std::u16string(1, delimiter);
  return std::u16string(path.substr(0, at));
}

std::vector<TSelectedPath> GetSelectedPaths(const TSelectionSource& view, TSelectedPathsOptions options) {
  std::vector<TSelectedPath> list;
  // Records listed so far as themselves, and folders listed through a group of their
  // files: what makes a later row nested.
  std::unordered_set<const TMFT_RECORD*> listed;
  std::unordered_set<const TMFT_RECORD*> listedGroups;
  auto nested = [&](const TSelectedRow& row) {
    if (row.FileGroup) {
      if (listedGroups.count(row.Record)) return true;
    } else {
      if (listed.count(row.Record)) return true;
      // A file below a group already listed.
      if (!row.Record->IsFolder() && row.Record->ParentMFTRec && listedGroups.count(row.Record->ParentMFTRec))
        return true;
    }
    for (const TMFT_RECORD* p = row.Record->ParentMFTRec; p; p = p->ParentMFTRec)
      if (listed.count(p)) return true;
    return false;
  };
  auto add = [&](std::u16string path, const TSelectedRow& row) {
    (row.FileGroup ? listedGroups : listed).insert(row.Record);
    list.push_back({std::move(path), row});
  };

  for (const TSelectedRow& row : view.SelectedRows()) {
    if (!row.Record || !row.Store || row.Record->Deleted) continue;
    const TNTFS_FILES& store = *row.Store;
    if (options.FolderMode) {
      TSelectedRow folder = row;
      // A file stands for its folder; a group for the folder it gathers.
      if (!row.FileGroup && !row.Record->IsFolder() && row.Record->ParentMFTRec)
        folder = {row.Record->ParentMFTRec, row.Store, false};
      std::u16string path = store.GetFullPath(folder.Record);
      if (!list.empty() && list.back().Path == path) continue;
      if (options.SkipNested && nested(folder)) continue;
      add(std::move(path), folder);
      continue;
    }
    if (options.SkipNested && nested(row)) continue;
    if (!row.FileGroup || options.IncludeGroupNodes) {
      add(store.GetFullPath(row.Record), row);
      continue;
    }
    for (PMFT_RECORD file : view.GroupFiles(row)) {
      if (!file || file->Deleted) continue;
      const TSelectedRow fileRow{file, row.Store, false};
      if (options.SkipNested && nested(fileRow)) continue;
      add(store.GetFullPath(file), fileRow);
    }
  }
  return list;
}

std::vector<TSelectedRow> TTreeSelection::SelectedRows() const {
  std::vector<TSelectedRow> rows;
  rows.reserve(FNodes.size());
  for (TNodeId n : FNodes) {
    if (n == kInvisibleRoot || n >= FTree.NodeCount()) continue;
    const TreeNodeData& d = FTree.Data(n);
    // A group's record is the tree's private copy; the entry it names is its folder.
    if (d.IsFileNode)
      rows.push_back({d.ParentRecord, FTree.StoreOf(n), true});
    else
      rows.push_back({d.Record, FTree.StoreOf(n), false});
  }
  return rows;
}

std::vector<PMFT_RECORD> TTreeSelection::GroupFiles(const TSelectedRow& group) const {
  std::vector<PMFT_RECORD> files;
  for (TNodeId n : FNodes) {
    if (n == kInvisibleRoot || n >= FTree.NodeCount()) continue;
    const TreeNodeData& d = FTree.Data(n);
    if (!d.IsFileNode || d.ParentRecord != group.Record) continue;
    const uint32_t count = FTree.ChildCount(n);
    for (uint32_t i = 0; i < count; ++i) files.push_back(FTree.Data(FTree.Child(n, i)).Record);
    break;
  }
  return files;
}
