// A view's selection as full paths, the one form every file action works on. The tree
// view and the file view each describe their selection through TSelectionSource (the
// selected rows top to bottom, and the files a file-group row gathers); GetSelectedPaths
// applies the same rules to either, so Open, Copy, Delete and the others behave alike in
// both views.
#pragma once

#include <string>
#include <vector>

#include "engine/store/ntfs_files.h"
#include "tree/result_tree.h"

// One selected row: the record it shows and the store the record belongs to. A
// file-group row carries the folder whose files it gathers.
struct TSelectedRow {
  PMFT_RECORD Record = nullptr;
  const TNTFS_FILES* Store = nullptr;
  bool FileGroup = false;
};

class TSelectionSource {
 public:
  virtual ~TSelectionSource() = default;
  // The selected rows in the order the view lists them, top to bottom.
  virtual std::vector<TSelectedRow> SelectedRows() const = 0;
  // The files a file-group row stands for, in the order shown.
  virtual std::vector<PMFT_RECORD> GroupFiles(const TSelectedRow& group) const = 0;
};

// An entry of a selection list: the path and the row it stands for (in folder mode a
// file stands for its folder, so the row is the folder's).
struct TSelectedPath {
  std::u16string Path;
  TSelectedRow Row;
};

struct TSelectedPathsOptions {
  bool FolderMode = false;         // folders: a file gives its folder, a group its folder
  bool SkipNested = false;         // leave out rows inside a row already listed
  bool IncludeGroupNodes = false;  // a group is listed as itself, not as its files
};

std::vector<TSelectedPath> GetSelectedPaths(const TSelectionSource& view, TSelectedPathsOptions options);

// The tree view's selection: nodes of the results tree, top to bottom.
class TTreeSelection : public TSelectionSource {
 public:
  TTreeSelection(TResultTree& tree, std::vector<TNodeId> nodes) : FTree(tree), FNodes(std::move(nodes)) {}
  std::vector<TSelectedRow> SelectedRows() const override;
  std::vector<PMFT_RECORD> GroupFiles(const TSelectedRow& group) const override;

 private:
  TResultTree& FTree;
  std::vector<TNodeId> FNodes;
};

// A flat list's selection (the file view): rows without groups, top to bottom.
class TListSelection : public TSelectionSource {
 public:
  explicit TListSelection(std::vector<TSelectedRow> rows) : FRows(std::move(rows)) {}
  std::vector<TSelectedRow> SelectedRows() const override { return FRows; }
  std::vector<PMFT_RECORD> GroupFiles(const TSelectedRow&) const override { return {}; }

 private:
  std::vector<TSelectedRow> FRows;
};

// The folder part of a path: everything before its last delimiter ("/a/b" → "/a",
// "/a" → "/"); empty when it has no delimiter.
std::u16string ParentFolderOf(std::u16string_view path, char16_t delimiter);
