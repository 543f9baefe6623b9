#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "treemap/treemap_layout.h"

namespace {

// Nodes and their layout list for a list of measures.
struct TList {
  explicit TList(const std::vector<uint64_t>& measures) : nodes(measures.size()) {
    for (size_t i = 0; i < measures.size(); ++i) items.push_back({&nodes[i], measures[i]});
  }
  std::vector<TreeNodeData> nodes;
  std::vector<TLayoutItem> items;
};

void ExpectRect(const TreeNodeData& n, TctRectangle r, size_t index) {
  ASSERT_TRUE(n.HasTreemapCache) << index;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(n.TreemapCache[i], r[i]) << "entry " << index << " value " << i;
}

TEST(LayoutChildren, SquarifiedRowsPinnedExactly) {
  struct TCase {
    const char* name;
    TctRectangle area;
    std::vector<uint64_t> measures;
    std::vector<TctRectangle> expected;
  } cases[] = {
      // Equal halves: the second joins the first column (worst ratio 2, not greater).
      {"two equal in a square", {0, 0, 100, 100}, {5, 5}, {{0, 0, 100, 50}, {0, 50, 100, 50}}},
      // Wider than high: the first strip is a column at the left.
      {"wide", {10, 20, 200, 100}, {1, 1}, {{10, 20, 100, 100}, {110, 20, 100, 100}}},
      // Higher than wide: the first strip is a row at the top.
      {"tall", {0, 0, 100, 200}, {1, 1}, {{0, 0, 100, 100}, {0, 100, 100, 100}}},
      // The classic example: areas 6 6 4 3 2 2 1 in a 6 x 4 rectangle (scaled by 100).
      {"classic",
       {0, 0, 600, 400},
       {6, 6, 4, 3, 2, 2, 1},
       {{0, 0, 300, 200},
        {0, 200, 300, 200},
        {300, 0, 0x1.56db6ep+7f, 0x1.d2aaaap+7f},
        {0x1.d76db8p+8f, 0, 0x1.012492p+7f, 0x1.d2aaaap+7f},
        {300, 0x1.d2aaaap+7f, 120, 0x1.4d5556p+7f},
        {420, 0x1.d2aaaap+7f, 120, 0x1.4d5556p+7f},
        {540, 0x1.d2aaaap+7f, 60, 0x1.4d5556p+7f}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TList list(c.measures);
    LayoutChildren(1, c.area, list.items);
    for (size_t i = 0; i < c.expected.size(); ++i) ExpectRect(list.nodes[i], c.expected[i], i);
  }
}

TEST(LayoutChildren, ClassicExampleMatchesHandComputation) {
  // The pinned values above are the single-precision forms of these fractions.
  TList list({6, 6, 4, 3, 2, 2, 1});
  LayoutChildren(1, {0, 0, 600, 400}, list.items);
  EXPECT_FLOAT_EQ(list.nodes[2].TreemapCache[2], 1200.0f / 7);  // 4/7 of 300
  EXPECT_FLOAT_EQ(list.nodes[2].TreemapCache[3], 700.0f / 3);   // 7/12 of 400
  EXPECT_FLOAT_EQ(list.nodes[3].TreemapCache[0], 300 + 1200.0f / 7);
  EXPECT_FLOAT_EQ(list.nodes[6].TreemapCache[1], 700.0f / 3);
}

TEST(LayoutChildren, ThinRemainderIsSharedAndNeverDrawn) {
  // After the first column only 0.1 pixel of width remains: every later entry gets that
  // same sliver, which rounds to nothing.
  TList list({9990, 5, 3, 2});
  LayoutChildren(1, {0, 0, 100, 10}, list.items);
  const TctRectangle sliver = list.nodes[1].TreemapCache;
  EXPECT_LE(sliver[2], 0.25f);
  for (size_t i = 2; i < 4; ++i) ExpectRect(list.nodes[i], sliver, i);
  TPixelRect r;
  ASSERT_TRUE(RoundedRect(sliver, r));
  EXPECT_LT(r.Width(), 1);
}

TEST(LayoutChildren, RowLimitLeavesTheRestWithZeroRectangles) {
  // In a long flat strip every row holds one entry; after 999 rows the rest get zeros,
  // also an entry that had a rectangle from an earlier drawing.
  TList list(std::vector<uint64_t>(1200, 1));
  list.nodes[1100].TreemapCache = {5, 5, 5, 5};
  list.nodes[1100].HasTreemapCache = true;
  LayoutChildren(1, {0, 0, 1000000, 1}, list.items);
  EXPECT_GT(list.nodes[998].TreemapCache[2], 0);
  // Single precision drifts a little over a million pixels of strip.
  EXPECT_NEAR(list.nodes[998].TreemapCache[0], 998 * 1000000.0 / 1200, 100.0);
  for (size_t i : {size_t{999}, size_t{1100}, size_t{1199}}) ExpectRect(list.nodes[i], {0, 0, 0, 0}, i);
}

// Measures whose sum passes 2^64 must not wrap to a small total, which would give rows
// many times wider than the rectangle.
TEST(LayoutChildren, MeasuresBeyondTheSumLimitStayInside) {
  const uint64_t half = uint64_t{1} << 63;
  TList list({half, half, half / 2, 7});
  LayoutChildren(1, {0, 0, 100, 100}, list.items);
  for (size_t i = 0; i < list.nodes.size(); ++i) {
    SCOPED_TRACE(i);
    const TctRectangle& r = list.nodes[i].TreemapCache;
    ASSERT_TRUE(list.nodes[i].HasTreemapCache);
    EXPECT_GE(r[0], 0.0f);
    EXPECT_GE(r[1], 0.0f);
    EXPECT_LE(r[0] + r[2], 100.001f);
    EXPECT_LE(r[1] + r[3], 100.001f);
  }
  // The two equal largest share the rectangle equally.
  EXPECT_FLOAT_EQ(list.nodes[0].TreemapCache[2] * list.nodes[0].TreemapCache[3],
                  list.nodes[1].TreemapCache[2] * list.nodes[1].TreemapCache[3]);
  EXPECT_GT(list.nodes[0].TreemapCache[2] * list.nodes[0].TreemapCache[3], 2000.0f);
}

TEST(LayoutChildren, StartBeyondFiftyThousandIsNotLaidOut) {
  TList list(std::vector<uint64_t>(50010, 1));
  LayoutChildren(1, {0, 0, 100, 100}, list.items, 50000);
  for (size_t i = 50000; i < 50010; ++i) ExpectRect(list.nodes[i], {0, 0, 0, 0}, i);
  EXPECT_FALSE(list.nodes[0].HasTreemapCache);
}

TEST(RoundedRect, TiesToEvenAndSumsInSinglePrecision) {
  TPixelRect r;
  ASSERT_TRUE(RoundedRect({0.5f, 2.5f, 10.0f, 3.0f}, r));
  EXPECT_EQ(r.Left, 0);  // 0.5 rounds to 0
  EXPECT_EQ(r.Right, 10);
  EXPECT_EQ(r.Top, 2);  // 2.5 rounds to 2
  EXPECT_EQ(r.Bottom, 6);  // 5.5 rounds to 6
  ASSERT_TRUE(RoundedRect({1.5f, 0, 0.4f, 1}, r));
  EXPECT_EQ(r.Width(), 0);  // 1.5 -> 2, 1.9 -> 2
  EXPECT_FALSE(RoundedRect({NAN, 0, 1, 1}, r));
  EXPECT_FALSE(RoundedRect({0, 0, INFINITY, 1}, r));
}

TEST(ArrangeSources, SideBySideWithOnePixelGaps) {
  // 404 pixels wide, margin 4: A = 396, shares 3:1.
  std::vector<TSourceMeasure> s(2);
  s[0].Size = 300;
  s[1].Size = 100;
  auto boxes = ArrangeSources(s, 404, 4, false, false);
  EXPECT_EQ(boxes[0].Left, 4);
  EXPECT_EQ(boxes[0].Right, 301);
  EXPECT_EQ(boxes[1].Left, 302);
  EXPECT_EQ(boxes[1].Right, 401);
  EXPECT_FALSE(boxes[0].HasFreeBox);

  // Allocated sizes decide instead when they are shown.
  s[0].Allocated = 100;
  s[1].Allocated = 300;
  boxes = ArrangeSources(s, 404, 4, false, true);
  EXPECT_EQ(boxes[0].Right, 4 + 99);
  // Nothing to measure: zero-width boxes, still one pixel apart.
  boxes = ArrangeSources(std::vector<TSourceMeasure>(2), 100, 0, false, false);
  EXPECT_EQ(boxes[0].Right, 0);
  EXPECT_EQ(boxes[1].Left, 1);
  EXPECT_EQ(boxes[1].Right, 1);
}

TEST(ArrangeSources, FreeSpaceBoxes) {
  std::vector<TSourceMeasure> s(1);
  s[0].Size = 50;
  s[0].HasTotalAndFreeSpace = true;
  s[0].TotalSpace = 1000;
  s[0].FreeSpace = 250;
  // Shown: the box takes the used space, the free box follows after a gap.
  auto boxes = ArrangeSources(s, 1000, 0, true, false);
  EXPECT_EQ(boxes[0].Right, 750);
  ASSERT_TRUE(boxes[0].HasFreeBox);
  EXPECT_EQ(boxes[0].FreeLeft, 751);
  EXPECT_EQ(boxes[0].FreeRight, 999);  // 1001 cut at width - 1
  // Not shown: the root's own size fills the area.
  boxes = ArrangeSources(s, 1000, 0, false, false);
  EXPECT_EQ(boxes[0].Right, 1000);
  EXPECT_FALSE(boxes[0].HasFreeBox);
}

TEST(ArrangeSources, UntrustedFreeSpaceNeverUnderflowsOrLeavesTheBitmap) {
  std::vector<TSourceMeasure> s(2);
  s[0].HasTotalAndFreeSpace = true;
  s[0].TotalSpace = 100;
  s[0].FreeSpace = 5000;  // more free than the whole volume
  s[1].HasTotalAndFreeSpace = true;
  s[1].TotalSpace = UINT64_MAX;
  s[1].FreeSpace = UINT64_MAX;
  for (int width : {1, 2, 50, 1920}) {
    const auto boxes = ArrangeSources(s, width, 0, true, false);
    for (const TSourceBox& b : boxes) {
      EXPECT_GE(b.Right, b.Left);
      EXPECT_LE(b.Right - b.Left, width);
      if (b.HasFreeBox) {
        EXPECT_GE(b.FreeLeft, 0);
        EXPECT_LE(b.FreeRight, width - 1);
        EXPECT_LE(b.FreeLeft, b.FreeRight);
      }
    }
  }
  // All of the first volume counts as free: its used box is empty.
  const auto boxes = ArrangeSources(s, 1000, 0, true, false);
  EXPECT_EQ(boxes[0].Right, boxes[0].Left);
}

}  // namespace
