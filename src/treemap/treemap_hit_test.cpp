#include "treemap/treemap_hit_test.h"

#include <cmath>

namespace {

// trunc() of a rectangle edge; an edge that is not finite or lies beyond any bitmap
// holds no pixel.
bool Edge(float v, long& out) {
  if (!std::isfinite(v) || std::fabs(v) > 1e9f) return false;
  out = static_cast<long>(v);
  return true;
}

}  // namespace

bool TreemapRectHolds(const TctRectangle& cache, int x, int y) {
  long left, right, top, bottom;
  if (!Edge(cache[0], left) || !Edge(cache[0] + cache[2], right) || !Edge(cache[1], top) ||
      !Edge(cache[1] + cache[3], bottom))
    return false;
  return left <= x && x <= right && top <= y && y <= bottom;
}

TNodeId HitTestTreemap(TResultTree& tree, TNodeId entry, int x, int y) {
  if (entry == kNoNode || entry == kInvisibleRoot || entry >= tree.NodeCount()) return kNoNode;
  // The top entry must hold the point itself, and be drawn at all: an empty source
  // would otherwise answer for the whole map, or for the one column it does not take.
  const TreeNodeData& top = tree.Data(entry);
  if (!top.HasTreemapCache || !(top.TreemapCache[2] >= 1) || !(top.TreemapCache[3] >= 1) ||
      !TreemapRectHolds(top.TreemapCache, x, y))
    return kNoNode;
  TNodeId node = entry;
  for (;;) {
    // Children never made were never laid out, so none of them has a rectangle; making
    // them here would cost the pointer a chunk of new nodes now and then.
    if (!tree.ChildrenMade(node) || !tree.HasChildren(node)) return node;
    const uint32_t count = tree.ChildCount(node);
    TNodeId next = kNoNode;
    for (uint32_t row = 0; row < count && next == kNoNode; ++row) {
      const TNodeId child = tree.Child(node, row);
      const TreeNodeData& d = tree.Data(child);
      if (d.HasTreemapCache && TreemapRectHolds(d.TreemapCache, x, y)) next = child;
    }
    // Inside a folder but on no child: the band, the frame or the gaps between rows.
    if (next == kNoNode) return node;
    node = next;
  }
}

TTreemapHit HitTestTreemapAt(TResultTree& tree, const TNTFS_FILES_ARRAY& m, TNodeId zoomRoot,
                             const std::vector<TctRectangle>& freeSpaceRect, int x, int y) {
  TTreemapHit hit;
  if (zoomRoot != kNoNode) {
    hit.Node = HitTestTreemap(tree, zoomRoot, x, y);
    return hit;
  }
  for (size_t i = 0; i < freeSpaceRect.size(); ++i) {
    const TctRectangle& r = freeSpaceRect[i];  // left, right, top, bottom
    // A source without a box keeps an all-zero entry, which holds no pixel.
    if (!(r[1] > r[0]) || !(r[3] > r[2])) continue;
    if (TreemapRectHolds({r[0], r[2], r[1] - r[0], r[3] - r[2]}, x, y)) {
      hit.FreeIndex = static_cast<int>(i);
      return hit;
    }
  }
  for (const auto& store : m) {
    if (!store) continue;
    const TNodeId root = tree.RootNodeOf(store.get());
    if (root == kNoNode) continue;
    hit.Node = HitTestTreemap(tree, root, x, y);
    if (hit.Node != kNoNode) return hit;
  }
  return hit;
}
