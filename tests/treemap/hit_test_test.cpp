#include <gtest/gtest.h>

#include "support/store_builder.h"
#include "support/treemap_fixture.h"
#include "treemap/treemap_hit_test.h"
#include "treemap/treemap_render.h"

namespace {

struct TDrawn {
  TTreemapFixture f;
  TValueFormat format;
  TTreemapRenderer r{f.tree, f.m, f.ds, f.colors, format};
  TTreemapBitmap b{320, 200};
  void Draw(const TTreemapDrawSettings& s) { r.Draw(b, s); }
  TTreemapHit At(int x, int y, TNodeId zoom = kNoNode) {
    return HitTestTreemapAt(f.tree, f.m, zoom, r.FreeSpaceRect, x, y);
  }
  TNodeId Named(std::u16string_view name) {
    f.tree.MakeAllChildren();
    for (TNodeId n = 1; n < f.tree.NodeCount(); ++n) {
      const TMFT_RECORD* rec = f.tree.Data(n).Record;
      if (rec && !f.tree.Data(n).IsFileNode && rec->Filename &&
          std::u16string_view(rec->Filename, NameLength(*rec)) == name)
        return n;
    }
    return kNoNode;
  }
  // The middle of a node's rectangle.
  std::pair<int, int> Centre(TNodeId n) {
    const TctRectangle& c = f.tree.Data(n).TreemapCache;
    return {static_cast<int>(c[0] + c[2] / 2), static_cast<int>(c[1] + c[3] / 2)};
  }
};

}  // namespace

TEST(TreemapHitTest, TheMiddleOfEveryDrawnFileHitsThatFile) {
  for (bool names : {false, true}) {
    TDrawn d;
    d.Draw({.ShowNames = names});
    for (std::u16string_view name : {u"report.pdf", u"notes.txt", u"a.txt", u"song.mp3", u"clip.mp4",
                                     u"photo4.jpg", u"README"}) {
      const TNodeId n = d.Named(name);
      ASSERT_TRUE(d.f.tree.Data(n).HasTreemapCache) << std::string(name.begin(), name.end());
      const auto [x, y] = d.Centre(n);
      EXPECT_EQ(d.At(x, y).Node, n) << std::string(name.begin(), name.end()) << " names " << names;
    }
    // The black margin and the empty file (no area) are never hit.
    EXPECT_EQ(d.At(1, 1).Node, kNoNode);
    EXPECT_EQ(d.At(319, 199).Node, kNoNode);
    EXPECT_FALSE(d.f.tree.Data(d.Named(u"empty.dat")).HasTreemapCache);
  }
}

TEST(TreemapHitTest, ASharedEdgeBelongsToTheEntryThatComesFirstInTheTree) {
  TDrawn d;
  d.Draw({.ShowNames = false});
  TResultTree& tree = d.f.tree;
  int shared = 0;
  for (TNodeId parent = 1; parent < tree.NodeCount(); ++parent) {
    if (!tree.HasChildren(parent)) continue;
    const uint32_t count = tree.ChildCount(parent);
    for (uint32_t i = 0; i < count; ++i)
      for (uint32_t j = i + 1; j < count; ++j) {
        const TNodeId a = tree.Child(parent, i), b = tree.Child(parent, j);
        if (!tree.Data(a).HasTreemapCache || !tree.Data(b).HasTreemapCache || tree.HasChildren(a)) continue;
        const TctRectangle& ca = tree.Data(a).TreemapCache;
        const TctRectangle& cb = tree.Data(b).TreemapCache;
        // b starts where a ends, side by side or one above the other: the pixel on the
        // seam is a's (the earlier one), even when b is the later, larger neighbour.
        const int seamX = static_cast<int>(ca[0] + ca[2]), seamY = static_cast<int>(ca[1] + ca[3]);
        int x = -1, y = -1;
        if (static_cast<int>(cb[0]) == seamX) {
          x = seamX;
          y = static_cast<int>(std::max(ca[1], cb[1])) + 1;
        } else if (static_cast<int>(cb[1]) == seamY) {
          y = seamY;
          x = static_cast<int>(std::max(ca[0], cb[0])) + 1;
        }
        if (x < 0 || !TreemapRectHolds(cb, x, y) || !TreemapRectHolds(ca, x, y)) continue;
        ++shared;
        EXPECT_EQ(HitTestTreemap(tree, parent, x, y), a) << x << "," << y;
      }
  }
  EXPECT_GT(shared, 0);
}

TEST(TreemapHitTest, OnlyRectanglesOfTheLastDrawingAnswer) {
  TDrawn d;
  const TNodeId docs = d.Named(u"docs"), media = d.Named(u"media"), report = d.Named(u"report.pdf");
  d.Draw({.TreemapRoot = docs});
  const auto [x, y] = d.Centre(report);
  ASSERT_EQ(d.At(x, y, docs).Node, report);
  // Zoomed elsewhere: the report is not on the picture, so it is neither hit nor framed.
  d.Draw({.TreemapRoot = media});
  EXPECT_FALSE(d.f.tree.Data(report).HasTreemapCache);
  EXPECT_EQ(HitTestTreemap(d.f.tree, docs, x, y), kNoNode);
  EXPECT_NE(d.At(x, y, media).Node, report);
  // A picture so small (one pixel inside the margin) that "docs" is below a pixel: its
  // files keep no place from before.
  d.Draw({});
  TTreemapBitmap tiny(9, 9);
  d.r.Draw(tiny, {.ShowNames = false});
  for (std::u16string_view name : {u"report.pdf", u"notes.txt", u"a.txt"})
    EXPECT_FALSE(d.f.tree.Data(d.Named(name)).HasTreemapCache) << std::string(name.begin(), name.end());
}

TEST(TreemapHitTest, ZoomedOnlyTheZoomRootAnswers) {
  TDrawn d;
  const TNodeId docs = d.Named(u"docs");
  d.Draw({.ShowFreeSpace = true, .TreemapRoot = docs});
  EXPECT_EQ(d.At(160, 100, docs).Node == kNoNode, false);
  for (int x = 4; x < 316; x += 7)
    for (int y = 4; y < 196; y += 7) {
      TNodeId n = d.At(x, y, docs).Node;
      ASSERT_NE(n, kNoNode);
      while (n != docs && n != kInvisibleRoot) n = d.f.tree.Parent(n);
      EXPECT_EQ(n, docs);
    }
}

TEST(TreemapHitTest, FreeSpaceBoxesAndEmptySources) {
  // Three sources: the fixture (with free space), an empty folder (no free-space figures)
  // and a folder with one file. The empty one must not answer for the whole map, and its
  // missing box must not answer at (0, 0).
  TDrawn d;
  TStoreBuilder empty(u"/empty");
  empty.Totals();
  d.f.m.push_back(std::move(empty.store));
  d.f.ds.push_back(TDiskSizeInfo{});
  TStoreBuilder other(u"/other");
  const PMFT_RECORD iso = other.File(other.root, u"big.iso", 2000000, 2000896);
  other.Totals();
  d.f.m.push_back(std::move(other.store));
  d.f.ds.push_back(TDiskSizeInfo{});
  d.f.tree.LoadTree(d.f.m);
  d.Draw({.ShowFreeSpace = true, .ShowNames = false, .Export = true});
  ASSERT_EQ(d.r.FreeSpaceRect.size(), 3u);

  // An export has no margin: (0, 0) is the first source's.
  const TTreemapHit corner = d.At(0, 0);
  EXPECT_EQ(corner.FreeIndex, -1);
  ASSERT_NE(corner.Node, kNoNode);
  EXPECT_EQ(d.f.tree.StoreOf(corner.Node), d.f.m[0].get());
  // The empty source takes no width; no column of the map is its.
  for (int x = 0; x < 320; ++x) EXPECT_NE(d.At(x, 50).Node, d.f.tree.RootNodeOf(d.f.m[1].get())) << x;
  const TctRectangle box = d.r.FreeSpaceRect[0];
  const TTreemapHit free = d.At(static_cast<int>((box[0] + box[1]) / 2), 100);
  EXPECT_EQ(free.FreeIndex, 0);
  EXPECT_EQ(free.Node, kNoNode);
  const TNodeId isoNode = NodeOf(d.f.tree, iso);
  const auto [x, y] = d.Centre(isoNode);
  EXPECT_EQ(d.At(x, y).Node, isoNode);
}
