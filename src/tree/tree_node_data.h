// What every node of the results tree carries: the record it shows, where it sits and
// the treemap's rectangle for it. Shared by the tree model (result_tree.h), the treemap
// and the exports; the window's tree view shows these nodes without copying them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "engine/store/mft_record.h"

// Four single-precision values. As a node's TreemapCache: left, top, width, height in
// bitmap pixels. (The treemap's free-space boxes use left, right, top, bottom.)
using TctRectangle = std::array<float, 4>;

// Nodes are named by a number that stays the same while the tree lives (sorting moves
// no node), so views and the treemap may keep it. 0 is the invisible root above the
// sources' root nodes.
using TNodeId = uint32_t;
constexpr TNodeId kInvisibleRoot = 0;
constexpr TNodeId kNoNode = std::numeric_limits<TNodeId>::max();

// Fields are ordered for alignment (48 bytes, no padding); the nodes exist by the million.
struct TreeNodeData {
  // The record's ModifiedDate; for a file-group node the latest ModifiedDate of its
  // files (0 when it has none).
  TDateTime ModifiedDate;
  // The record's ParentMFTRec; for a file-group node the folder whose files it gathers;
  // nil for a source's root.
  PMFT_RECORD ParentRecord;
  // The record shown; for a file-group node the tree's private copy of the folder record
  // (a file whose totals are the folder's own file totals; see TResultTree::FileNodes).
  PMFT_RECORD Record;
  // The treemap's rectangle for this node, valid only while HasTreemapCache is set.
  // Owned by the treemap: it sets both when it lays the node out and clears the flag to
  // discard the rectangle; a node without one is never hit.
  TctRectangle TreemapCache;
  // A source's root is 1, its children 2, ...; a file-group node has its folder's level
  // and the files in it the folder's level + 2.
  int32_t Level;
  uint8_t IsFileNode;  // 1 for a file-group node, 0 otherwise
  bool HasTreemapCache;
  uint8_t Reserved[2];
};
static_assert(sizeof(TreeNodeData) == 48, "TreeNodeData is meant to stay 48 bytes");
