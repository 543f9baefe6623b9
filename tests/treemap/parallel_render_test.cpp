// The drawing shares the subtrees below the labelled top between threads. Whatever the
// number of threads, the picture, the labels and every node's rectangle must be what
// one thread makes; these tests draw a tree of a few thousand entries both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/store_builder.h"
#include "support/treemap_fixture.h"
#include "treemap/treemap_render.h"

namespace {

// Folders three levels deep with files of wildly different sizes; most folders are too
// small for a label.
struct TWideTree : TTreemapSources {
  TWideTree() {
    TStoreBuilder b(u"/wide");
    std::mt19937 random(20261213);
    auto size = [&] {
      const uint32_t r = random();
      return static_cast<uint64_t>(r % 1000 + 1) << (r >> 24) % 31;
    };
    std::vector<PMFT_RECORD> folders{b.root};
    for (int level = 0; level < 3; ++level)
      for (size_t i = 0, n = folders.size(); i < n; ++i)
        for (int k = 0; k < 6; ++k)
          folders.push_back(b.Folder(folders[i], u"d" + std::u16string(1, u'a' + k)));
    for (int i = 0; i < 6000; ++i) {
      const std::u16string ext = i % 3 == 0 ? u".jpg" : (i % 3 == 1 ? u".txt" : u".iso");
      const uint64_t bytes = size();
      b.File(folders[random() % folders.size()], u"f" + std::u16string(1, u'a' + i % 26) + ext,
             bytes, (bytes + 4095) / 4096 * 4096);
    }
    b.Totals();
    m.push_back(std::move(b.store));
    Load();
  }
};

// Fixed-width text that only counts: 6 pixels per code unit, lines 10 high.
class TListedText : public TTreemapTextPainter {
 public:
  void Begin(TTreemapBitmap&) override {}
  void End() override {}
  int TextWidth(std::u16string_view t) override { return 6 * static_cast<int>(t.size()); }
  int LineHeight() override { return 10; }
  void DrawLine(int x, int y, std::u16string_view t, TColor, int, int, int, int) override {
    lines.push_back(std::to_string(x) + "," + std::to_string(y) + ":" +
                    std::string(t.begin(), t.end()));
  }
  std::vector<std::string> lines;
};

struct TDrawing {
  TTreemapBitmap bitmap{640, 400};
  std::vector<std::string> labels;
  bool SamePixels(const TDrawing& other) const {
    return std::memcmp(bitmap.Bits(), other.bitmap.Bits(),
                       bitmap.Stride() * static_cast<size_t>(bitmap.Height())) == 0;
  }
};

TDrawing Draw(TWideTree& w, const TTreemapDrawSettings& settings, unsigned threads) {
  TValueFormat format;
  TTreemapRenderer r(w.tree, w.m, w.ds, w.colors, format);
  TListedText text;
  r.Text = &text;
  r.Threads = threads;
  r.Shading.tm_FastDraw = !settings.Export;
  TDrawing d;
  r.Draw(d.bitmap, settings);
  d.labels = text.lines;
  return d;
}

// Node ids follow the order children were made in, which differs between the drawings;
// nodes are therefore matched by their place in the tree (same sort, same rows).
void ExpectSameRectangles(TResultTree& a, TNodeId na, TResultTree& b, TNodeId nb, int& drawn) {
  const TreeNodeData& da = a.Data(na);
  const TreeNodeData& db = b.Data(nb);
  ASSERT_EQ(da.HasTreemapCache, db.HasTreemapCache) << "node " << na;
  if (da.HasTreemapCache) {
    ++drawn;
    EXPECT_EQ(da.TreemapCache, db.TreemapCache) << "node " << na;
  }
  const bool madeA = a.ChildrenMade(na), madeB = b.ChildrenMade(nb);
  if (madeA && madeB) {
    ASSERT_EQ(a.ChildCount(na), b.ChildCount(nb));
    for (uint32_t row = 0; row < a.ChildCount(na); ++row)
      ExpectSameRectangles(a, a.Child(na, row), b, b.Child(nb, row), drawn);
  } else if (madeA || madeB) {
    // Children that only one drawing made were not laid out by it.
    TResultTree& t = madeA ? a : b;
    const TNodeId n = madeA ? na : nb;
    for (uint32_t row = 0; row < t.ChildCount(n); ++row)
      EXPECT_FALSE(t.Data(t.Child(n, row)).HasTreemapCache);
  }
}

TEST(TreemapParallelRender, ThreadsDrawWhatOneThreadDraws) {
  struct TCase {
    const char* name;
    TTreemapDrawSettings settings;
  } cases[] = {
      {"screen with names", {}},
      {"screen without names", {.ShowNames = false}},
      {"export, allocated, free space", {.ShowFreeSpace = true, .ShowAllocated = true, .Export = true}},
      {"grayscale export", {.Grayscale = true, .Export = true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each side: the threads meet folders whose children were never
    // made, and the drawing must still come out whole.
    TWideTree one, four;
    const TDrawing serial = Draw(one, c.settings, 1);
    const TDrawing fresh = Draw(four, c.settings, 4);
    EXPECT_TRUE(serial.SamePixels(fresh));
    EXPECT_EQ(serial.labels, fresh.labels);
    int drawn = 0;
    ExpectSameRectangles(one.tree, 1, four.tree, 1, drawn);
    EXPECT_GT(drawn, 1000);

    // Drawn again, every child list is made and the threads do all the work below.
    const TDrawing again = Draw(four, c.settings, 4);
    EXPECT_TRUE(serial.SamePixels(again));
    drawn = 0;
    ExpectSameRectangles(one.tree, 1, four.tree, 1, drawn);
  }
}

TEST(TreemapParallelRender, ZoomedDrawingIsTheSameToo) {
  TWideTree one, four;
  // The largest folder below the root, in both trees.
  const TNodeId zoomOne = one.tree.Child(1, 0), zoomFour = four.tree.Child(1, 0);
  ASSERT_TRUE(one.tree.HasChildren(zoomOne));
  const TDrawing serial = Draw(one, {.TreemapRoot = zoomOne}, 1);
  const TDrawing parallel = Draw(four, {.TreemapRoot = zoomFour}, 3);
  EXPECT_TRUE(serial.SamePixels(parallel));
  EXPECT_EQ(serial.labels, parallel.labels);
  int drawn = 0;
  ExpectSameRectangles(one.tree, 1, four.tree, 1, drawn);
  EXPECT_GT(drawn, 100);
}

}  // namespace
