// The tree of the scan results as the tree view, the treemap and the exports see it:
// under an invisible root one node per source (the store's root record), then folders
// and files level by level, with the files of a folder that holds many of them gathered
// under one file-group node. The window owns one TResultTree; a headless run uses it
// without any window. Main thread only; nothing here is locked.
//
// Nodes live in chunks and are named by a TNodeId that sorting never changes. A node's
// children are made from its record's Children list (built by CalculateDirSizes) the
// first time anyone asks for them, so a tree of ten million entries costs nothing
// until it is walked, and only the parts that are walked. Every later re-sort reorders
// the children that exist; children made afterwards are sorted when they are made. The
// records' Children lists are only read, never changed.
//
// Pointers and ids stay valid until the next LoadTree or Clear; the stores must outlive
// the tree's contents (clear the tree before freeing the stores).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/ntfs_files.h"
#include "tree/tree_node_data.h"

// Columns of the tree view, by index; the sort uses the same numbers.
enum TTreeColumn : int {
  tcFolder = 0,
  tcPercentOfParent = 1,
  tcSize = 2,
  tcFiles = 3,
  tcModified = 4,
  tcAttributes = 5,
  tcFolders = 6,
  tcItems = 7,
  tcAllocated = 8,
};
constexpr int kTreeColumnCount = 9;

struct TTreeSort {
  int Column = tcSize;
  bool Descending = true;
  bool operator==(const TTreeSort&) const = default;
};

// The sort a `sortby` setting stands for: 1 size descending, 2 allocated descending,
// 3 modified descending, anything else folder name ascending.
TTreeSort TreeSortForSortBy(int sortby);
// The sort after a click on header `column` (-1: outside any column, nothing changes):
// the current column reverses; another column starts ascending for Folder and
// Attributes, descending for every other.
TTreeSort TreeSortAfterHeaderClick(TTreeSort current, int column);

class TResultTree {
 public:
  TResultTree();
  ~TResultTree();
  TResultTree(const TResultTree&) = delete;
  TResultTree& operator=(const TResultTree&) = delete;

  // --- options (read when a folder's children are made) -----------------------------
  bool FileNodesEnabled = true;
  // Files are gathered under a group node when a folder shows at least this many; 0
  // never groups.
  int FileNodeMinGroupSize = 4;

  // --- loading -----------------------------------------------------------------------
  // Rebuilds the tree from the stores `m`: one top-level node per store, rooted at its
  // MFTRoot (or its folder number 5). Null slots are skipped. A store without a root
  // stops loading and returns false (the window shows "未找到 MFT 根!"); the stores
  // before it stay loaded. With exactly one store its root's children are made at once,
  // since the view shows that root expanded.
  bool LoadTree(const TNTFS_FILES_ARRAY& m);
  // Drops every node and every file-group copy (the tree part of ClearResults).
  void Clear();

  // --- structure ---------------------------------------------------------------------
  // Children are made on first use by ChildCount and Child.
  uint32_t ChildCount(TNodeId n);
  TNodeId Child(TNodeId n, uint32_t row);
  // Whether the node has (or will have) children, without making them.
  bool HasChildren(TNodeId n) const;
  bool ChildrenMade(TNodeId n) const;
  TNodeId Parent(TNodeId n) const;  // kInvisibleRoot for a source's root node
  uint32_t Row(TNodeId n) const;     // position among its siblings in the current order
  TreeNodeData& Data(TNodeId n);
  const TreeNodeData& Data(TNodeId n) const;
  // Nodes made so far, the invisible root included.
  size_t NodeCount() const { return FCount; }
  uint32_t TopLevelCount() const { return static_cast<uint32_t>(FTopStores.size()); }
  // The store a node's record belongs to, and the top-level node of a store (kNoNode
  // when it has none).
  const TNTFS_FILES* StoreOf(TNodeId n) const;
  TNodeId RootNodeOf(const TNTFS_FILES* store) const;
  // Full path of the node's record (for a file-group node, its folder's path).
  std::u16string FullPath(TNodeId n) const;
  // Makes every node of the tree (what a full walk would do), e.g. before timing it.
  void MakeAllChildren();
  // Hints for walks over large trees, whose nodes and records lie anywhere in memory:
  // ask the processor for the nodes of n's first children (when made), and later, once
  // those have arrived, for their records. Nothing is made or changed.
  void PrefetchChildNodes(TNodeId n) const;
  void PrefetchChildRecords(TNodeId n) const;

  // --- order -------------------------------------------------------------------------
  TTreeSort Sort() const { return FSort; }
  // Sets the sort and re-sorts every child list made so far.
  void SetSort(TTreeSort sort);
  // vstCompareNodes: the ascending order of two sibling nodes by `column` (negative when
  // a comes first); ties fall back to CompareNames of the two names.
  int vstCompareNodes(TNodeId a, TNodeId b, int column) const;

  // --- lookup and changes ------------------------------------------------------------
  // The node whose record has the full path `path` (as GetFullPath writes it), searched
  // below `start`; kNoNode when there is none. From the invisible root the path is
  // matched against each source's root path first. Names compare exactly (a Linux
  // folder may hold both "a" and "A"); a file-group node is not a path component.
  TNodeId FindNodeByPath(TNodeId start, std::u16string_view path);
  // The node showing `record` of `store` (inside a file group when its files are
  // grouped), made on the way from the store's root along the record's parents; kNoNode
  // when the record is not shown (filtered, or not below the store's root).
  TNodeId FindNodeOfRecord(const TNTFS_FILES* store, const TMFT_RECORD* record);
  // Marks the node's record and every descendant's record Deleted, appending each node
  // newly marked to DeletedNodesList.
  void MarkDeleted(TNodeId n, std::vector<TNodeId>& DeletedNodesList);
  // After the folder totals are recomputed: copies each folder's own totals into its
  // file-group node's private record.
  void RefreshFileGroupTotals();
  // Discards every node's treemap rectangle.
  void ClearTreemapCaches();

  // The private folder copies behind the file-group nodes, and those nodes.
  const std::vector<TNodeId>& FileNodesTree() const { return FFileNodesTree; }

 private:
  struct TNode;
  static constexpr uint32_t kChunkBits = 16;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;

  TNode& At(TNodeId n);
  const TNode& At(TNodeId n) const;
  TNodeId& OrderAt(TNodeId slot);
  // A block of `count` consecutive new nodes; returns the first id.
  TNodeId NewNodes(uint32_t count);
  void MakeChildren(TNodeId n);
  void SortChildren(TNodeId n);
  // Orders one child list as vstCompareNodes does for the current sort, on values
  // `valueOf(data, record)` of the column gathered once.
  template <typename T, typename ValueOf>
  void SortIds(std::vector<TNodeId>& ids, ValueOf valueOf) const;
  bool ValidId(TNodeId n) const { return n < FCount; }
  TNodeId FindBelow(TNodeId start, std::u16string_view path, char16_t delimiter);

  std::vector<std::unique_ptr<TNode[]>> FChunks;
  // FOrder[FirstChild + row] is the id of the child shown at `row`; one slot per node.
  std::vector<std::unique_ptr<TNodeId[]>> FOrderChunks;
  size_t FCount = 0;
  std::vector<const TNTFS_FILES*> FTopStores;  // store of each top-level node, by id - 1
  TTreeSort FSort;
  // A folder's files shown as one node: a copy of the folder's record that counts as a
  // file, with totals of its own (those of the folder's files). Never moved once made.
  struct TFileGroupRecord {
    TMFT_RECORD Record;
    TFolderTotals Totals;
  };
  std::deque<TFileGroupRecord> FFileNodes;
  std::vector<TNodeId> FFileNodesTree;
};
