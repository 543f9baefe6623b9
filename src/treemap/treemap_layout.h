// Treemap geometry: the scanned sources side by side with their free-space boxes, and
// inside every folder that is drawn the rectangles of its children by the squarified
// method (rows laid along the shorter side, each row as long as keeps its entries
// closest to squares).
//
// Layout is not a pass of its own: the renderer lays out a folder's children when it
// reaches a folder at least one pixel in each direction, so the work follows the number
// of visible rectangles, not the size of the scan. Inner geometry is single precision
// and is kept per tree node (TreeNodeData::TreemapCache, left, top, width, height),
// where the renderer, the image export and the hit test read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tree/tree_node_data.h"

// One entry of a folder's children list, in the tree's order, with its measure (size or
// allocated size of its subtree). Only entries with a positive measure are listed.
struct TLayoutItem {
  TreeNodeData* Node;
  uint64_t Measure;
};

// A row never starts at or beyond this index, and no folder gets more rows than
// kMaxLayoutRows; they bound the quadratic row search for folders with huge lists.
constexpr size_t kMaxLayoutStart = 50000;
constexpr int kMaxLayoutRows = 1000;

// Lays out list[start..] inside rect (left, top, width, height) and writes each entry's
// TreemapCache. `depth` counts the rows already placed (the first call passes 1).
// Entries beyond the two limits get an all-zero rectangle, also when they kept one from
// an earlier drawing, so that nothing is ever drawn or hit at a stale place.
void LayoutChildren(int depth, TctRectangle rect, std::span<const TLayoutItem> list,
                    size_t start = 0);

// A child's rectangle as drawn: left, right, top, bottom rounded to whole pixels (ties
// to even, the sums formed in single precision). False when an edge is not finite or
// lies far beyond any bitmap (the drawing skips such a child like one below a pixel).
struct TPixelRect {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
bool RoundedRect(const TctRectangle& cache, TPixelRect& out);

// --- sources side by side ---------------------------------------------------------

// What the arrangement needs of one source.
struct TSourceMeasure {
  uint64_t Size = 0;       // root's SubFoldersTotSize
  uint64_t Allocated = 0;  // root's SubFoldersTotSizeAlloc
  bool HasTotalAndFreeSpace = false;
  uint64_t TotalSpace = 0;
  uint64_t FreeSpace = 0;
};

struct TSourceBox {
  int Left = 0, Right = 0;  // the source's box; top and bottom are the area's
  bool HasFreeBox = false;
  int FreeLeft = 0, FreeRight = 0;
};

// Places the sources from left to right in the area margin..width-margin by
// margin..height-margin, each taking the full height and a share of the width in
// proportion to its measure; a source whose free space is shown takes its used space
// and is followed by a box for its free space. Boxes are separated by one pixel.
// Volume figures are untrusted: free space above the volume's size counts as all of it,
// and a free-space box never reaches past column width - 1.
std::vector<TSourceBox> ArrangeSources(const std::vector<TSourceMeasure>& sources, int width,
                                       int margin, bool showFreeSpace, bool useAllocated);
