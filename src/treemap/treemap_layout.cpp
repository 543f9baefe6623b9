#include "treemap/treemap_layout.h"

#include <algorithm>
#include <cmath>

#include "base/saturating.h"

namespace {

void SetCache(TreeNodeData& n, float left, float top, float width, float height) {
  n.TreemapCache = {left, top, width, height};
  n.HasTreemapCache = true;
}

// breadth := rowSum / total * extent, formed in double and stored as single.
float Breadth(uint64_t rowSum, uint64_t total, float extent) {
  if (total == 0) return 0;
  return static_cast<float>(static_cast<double>(rowSum) / static_cast<double>(total) *
                            static_cast<double>(extent));
}

float Scale(float extent, uint64_t rowSum) {
  return rowSum == 0 ? 0.0f : extent / static_cast<float>(rowSum);
}

int ClampToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

}  // namespace

void LayoutChildren(int depth, TctRectangle rect, std::span<const TLayoutItem> list, size_t start) {
  const size_t count = list.size();
  // Each pass places one row and continues with the rest of the rectangle (the
  // recursion of the method, as a loop).
  while (start < count) {
    if (start >= kMaxLayoutStart) depth = kMaxLayoutRows;
    if (depth >= kMaxLayoutRows) {
      for (size_t i = start; i < count; ++i) SetCache(*list[i].Node, 0, 0, 0, 0);
      return;
    }
    uint64_t total = 0;
    for (size_t i = start; i < count; ++i) total = SaturatingAdd(total, list[i].Measure);

    float& left = rect[0];
    float& top = rect[1];
    float& width = rect[2];
    float& height = rect[3];
    // Wide: the row is a column at the left, its entries stacked downwards. Tall: a row
    // at the top, entries placed rightwards. Breadth runs across the strip, length along.
    const bool wide = width >= height;
    const float across = wide ? width : height;
    const float along = wide ? height : width;

    uint64_t rowSum = 0;
    size_t end = start;  // one past the row's last entry
    float previousWorst = 0;
    for (size_t k = start; k < count; ++k) {
      const uint64_t rowSumBefore = rowSum;
      rowSum = SaturatingAdd(rowSum, list[k].Measure);
      const float breadth = Breadth(rowSum, total, across);
      const float scale = Scale(along, rowSum);
      float worst = 1;
      for (size_t j = start; j <= k; ++j) {
        const float length = static_cast<float>(list[j].Measure) * scale;
        const float larger = std::max(breadth, length), smaller = std::min(breadth, length);
        const float ratio = larger / smaller;
        if (static_cast<double>(smaller) <= 0.00001 || std::isinf(ratio) || std::isnan(ratio))
          continue;
        worst = std::max(worst, ratio);
      }
      if (k == start) previousWorst = worst;
      if (worst > previousWorst) {
        rowSum = rowSumBefore;
        break;
      }
      previousWorst = worst;
      end = k + 1;
    }

    const float breadth = Breadth(rowSum, total, across);
    const float scale = Scale(along, rowSum);
    float position = wide ? top : left;
    for (size_t j = start; j < end; ++j) {
      const float length = static_cast<float>(list[j].Measure) * scale;
      if (wide)
        SetCache(*list[j].Node, left, position, breadth, length);
      else
        SetCache(*list[j].Node, position, top, length, breadth);
      position = position + length;
    }

    const double cut = std::max(static_cast<double>(breadth), 0.25);
    float remaining;
    if (wide) {
      left = static_cast<float>(static_cast<double>(left) + cut);
      width = static_cast<float>(static_cast<double>(width) - cut);
      remaining = width;
    } else {
      top = static_cast<float>(static_cast<double>(top) + cut);
      height = static_cast<float>(static_cast<double>(height) - cut);
      remaining = height;
    }
    if (!(remaining > 0.25f)) {
      // Too thin for another row: the rest share the sliver and none of them is drawn.
      for (size_t j = end; j < count; ++j) SetCache(*list[j].Node, left, top, width, height);
      return;
    }
    ++depth;
    start = end;
  }
}

bool RoundedRect(const TctRectangle& cache, TPixelRect& out) {
  const float right = cache[0] + cache[2];
  const float bottom = cache[1] + cache[3];
  const float values[4] = {cache[0], right, cache[1], bottom};
  int rounded[4];
  for (int i = 0; i < 4; ++i) {
    // Far beyond any bitmap: such a rectangle is nothing that can be drawn.
    if (!(std::fabs(values[i]) < 1e9f)) return false;
    rounded[i] = static_cast<int>(std::nearbyint(values[i]));
  }
  out = {rounded[0], rounded[1], rounded[2], rounded[3]};
  return true;
}

std::vector<TSourceBox> ArrangeSources(const std::vector<TSourceMeasure>& sources, int width,
                                       int margin, bool showFreeSpace, bool useAllocated) {
  std::vector<TSourceBox> boxes(sources.size());
  auto freeShown = [&](const TSourceMeasure& s) { return showFreeSpace && s.HasTotalAndFreeSpace; };
  uint64_t sizeTotal = 0, allocTotal = 0;
  for (const TSourceMeasure& s : sources) {
    if (freeShown(s)) {
      sizeTotal = SaturatingAdd(sizeTotal, s.TotalSpace);
      allocTotal = SaturatingAdd(allocTotal, s.TotalSpace);
    } else {
      sizeTotal = SaturatingAdd(sizeTotal, s.Size);
      allocTotal = SaturatingAdd(allocTotal, s.Allocated);
    }
  }
  const uint64_t total = useAllocated ? allocTotal : sizeTotal;
  const int available = (width - margin) - margin;
  auto part = [&](uint64_t share) {
    if (total == 0) return 0;
    return ClampToInt(std::trunc(static_cast<double>(available) * static_cast<double>(share) /
                                 static_cast<double>(total)));
  };

  int cursor = margin;
  for (size_t i = 0; i < sources.size(); ++i) {
    const TSourceMeasure& s = sources[i];
    TSourceBox& box = boxes[i];
    // A volume reporting more free space than its size is taken as entirely free rather
    // than letting the used space wrap around to an enormous number.
    const uint64_t freeSpace = std::min(s.FreeSpace, s.TotalSpace);
    const uint64_t share = freeShown(s) ? s.TotalSpace - freeSpace
                                        : (useAllocated ? s.Allocated : s.Size);
    box.Left = cursor;
    box.Right = ClampToInt(static_cast<double>(cursor) + part(share));
    if (freeShown(s)) {
      box.HasFreeBox = true;
      box.FreeLeft = ClampToInt(static_cast<double>(box.Right) + 1);
      box.FreeRight = std::min(ClampToInt(static_cast<double>(box.FreeLeft) + part(freeSpace)),
                               width - 1);
      cursor = ClampToInt(static_cast<double>(box.FreeRight) + 1);
      // A box pushed wholly past the last column by the gaps before it has no place in
      // the bitmap: the source then shows none.
      if (box.FreeLeft > box.FreeRight) box.HasFreeBox = false;
    } else {
      cursor = ClampToInt(static_cast<double>(box.Right) + 1);
    }
  }
  return boxes;
}
