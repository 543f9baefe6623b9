// Which entry of the treemap lies under a pixel: the window's pointer, clicks and hints
// ask here. The answer comes only from the rectangles of the last drawing (each node's
// TreemapCache, which the renderer discards before it draws), so an entry that is no
// longer drawn, or drawn elsewhere now, is never hit.
//
// The walk goes down from the top entry through the one child holding the point at each
// level, so its cost follows the depth of the tree and the width of the folders on the
// way, not the size of the scan.
#pragma once

#include <vector>

#include "engine/store/ntfs_files.h"
#include "tree/result_tree.h"

struct TTreemapHit {
  TNodeId Node = kNoNode;  // the deepest entry at the point, or kNoNode
  int FreeIndex = -1;      // the source whose free-space box holds the point, or -1
};

// HitTestTreemap (entry, x, y): the deepest entry below `entry` (itself included) at
// pixel (x, y). Rectangle edges count as inside on every side; on an edge shared by two
// children the one that comes first in the tree's order wins. An entry without a
// rectangle from the last drawing, or whose rectangle does not hold the point, gives
// kNoNode.
TNodeId HitTestTreemap(TResultTree& tree, TNodeId entry, int x, int y);

// The hit for a pointer event. Zoomed (`zoomRoot` set): below the zoom root only.
// Otherwise a free-space box of the last drawing (`freeSpaceRect`, left, right, top,
// bottom per source; empty when none were drawn) is tried first, then each source's
// root in source order until one answers.
TTreemapHit HitTestTreemapAt(TResultTree& tree, const TNTFS_FILES_ARRAY& m, TNodeId zoomRoot,
                             const std::vector<TctRectangle>& freeSpaceRect, int x, int y);

// Whether pixel (x, y) is inside a node's rectangle as the hit test counts it.
bool TreemapRectHolds(const TctRectangle& cache, int x, int y);
