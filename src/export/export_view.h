// What an export walks: the nodes of a view in the order the view shows them. The tree
// view's nodes are the results tree (tree/result_tree.h); the file view supplies its
// own adapter. Every node carries a TreeNodeData: its record, its parent folder's
// record and whether it is a file-group node (which stands for its files).
#pragma once

#include <cstdint>

#include "engine/store/ntfs_files.h"
#include "tree/result_tree.h"

class TExportView {
 public:
  virtual ~TExportView() = default;
  // Children in the view's current order; kInvisibleRoot's children are the top-level
  // nodes. Children may be made on first use, hence not const.
  virtual uint32_t ChildCount(TNodeId n) = 0;
  virtual TNodeId Child(TNodeId n, uint32_t row) = 0;
  virtual TNodeId Parent(TNodeId n) const = 0;
  virtual const TreeNodeData& Data(TNodeId n) const = 0;
  // The store the node's record belongs to.
  virtual const TNTFS_FILES* StoreOf(TNodeId n) const = 0;
};

class TTreeExportView final : public TExportView {
 public:
  explicit TTreeExportView(TResultTree& tree) : FTree(tree) {}
  uint32_t ChildCount(TNodeId n) override { return FTree.ChildCount(n); }
  TNodeId Child(TNodeId n, uint32_t row) override { return FTree.Child(n, row); }
  TNodeId Parent(TNodeId n) const override { return FTree.Parent(n); }
  const TreeNodeData& Data(TNodeId n) const override { return FTree.Data(n); }
  const TNTFS_FILES* StoreOf(TNodeId n) const override { return FTree.StoreOf(n); }

 private:
  TResultTree& FTree;
};
