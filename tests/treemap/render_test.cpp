#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "support/calendar_time.h"
#include "support/temp_folder.h"
#include "support/treemap_fixture.h"
#include "treemap/png_writer.h"
#include "treemap/treemap_image.h"
#include "treemap/treemap_render.h"

namespace {

// Text engine stand-in: 6 pixels per code unit, lines 10 high; records every line.
class TRecordingText : public TTreemapTextPainter {
 public:
  struct TLine {
    int x, y;
    std::u16string text;
    int clipLeft, clipTop, clipRight, clipBottom;
  };
  void Begin(TTreemapBitmap&) override { ++begun; }
  void End() override { ++ended; }
  int TextWidth(std::u16string_view t) override { return 6 * static_cast<int>(t.size()); }
  int LineHeight() override { return 10; }
  void DrawLine(int x, int y, std::u16string_view t, TColor color, int l, int tp, int r,
                int b) override {
    EXPECT_EQ(color, 0xDDDDDDu);
    lines.push_back({x, y, std::u16string(t), l, tp, r, b});
  }
  const TLine* Find(std::u16string_view prefix) const {
    for (const TLine& l : lines)
      if (l.text.compare(0, prefix.size(), prefix) == 0) return &l;
    return nullptr;
  }
  std::vector<TLine> lines;
  int begun = 0, ended = 0;
};

TTreemapBitmap Draw(TTreemapFixture& f, const TTreemapDrawSettings& s, int w = 320, int h = 200,
                    TTreemapTextPainter* text = nullptr) {
  TValueFormat format;
  TTreemapRenderer r(f.tree, f.m, f.ds, f.colors, format);
  r.Text = text;
  r.Shading.tm_FastDraw = true;  // as on screen; exports switch it off themselves
  TTreemapBitmap b(w, h);
  r.Draw(b, s);
  return b;
}

TEST(TreemapRender, GoldenPictures) {
  struct TCase {
    const char* name;
    TTreemapDrawSettings settings;
  } cases[] = {
      {"colour", {.Export = true}},
      {"gray_freespace", {.ShowFreeSpace = true, .Grayscale = true, .Export = true}},
      {"screen_allocated", {.ShowAllocated = true}},
  };
  for (const TCase& c : cases) {
    TTreemapFixture f;
    const TTreemapBitmap b = Draw(f, c.settings);
    EXPECT_EQ(CompareWithGolden(b, "treemap", c.name), "") << c.name;
  }
}

TEST(TreemapRender, AreaMarginBackgroundAndRootRectangle) {
  TTreemapFixture f;
  TTreemapDrawSettings s;
  s.ShowNames = false;
  const TTreemapBitmap b = Draw(f, s, 100, 60);
  EXPECT_EQ(b.Pixel(0, 0), 0u);  // the 4-pixel margin stays black on screen
  EXPECT_EQ(b.Pixel(3, 30), 0u);
  const TreeNodeData& root = f.tree.Data(1);
  ASSERT_TRUE(root.HasTreemapCache);
  EXPECT_EQ(root.TreemapCache, (TctRectangle{4, 4, 92, 52}));
  // The root gets no ridge of its own, its children do.
  TNodeId docs = NodeOf(f.tree, f.docs);
  EXPECT_TRUE(f.tree.Data(docs).HasTreemapCache);
}

TEST(TreemapRender, ZeroSizeAndUncountedEntriesTakeNoArea) {
  TTreemapFixture f;
  const TNodeId empty = NodeOf(f.tree, f.empty);
  Draw(f, {.Export = true});
  EXPECT_FALSE(f.tree.Data(empty).HasTreemapCache);

  // With allocated sizes shown, a further hard-link name takes no area either.
  TTreemapFixture g;
  PMFT_RECORD readme = nullptr;
  for (PMFT_RECORD r : g.m[0]->FFileList)
    if (r && std::u16string_view(r->Filename) == u"README") readme = r;
  ASSERT_NE(readme, nullptr);
  readme->DoNotCountFlag = true;
  const TNodeId node = NodeOf(g.tree, readme);
  Draw(g, {.ShowAllocated = true, .Export = true});
  EXPECT_FALSE(g.tree.Data(node).HasTreemapCache);
  Draw(g, {.ShowAllocated = false, .Export = true});
  EXPECT_TRUE(g.tree.Data(node).HasTreemapCache);
}

TEST(TreemapRender, LabelsFramesAndTheBandAboveChildren) {
  TTreemapFixture f;
  TRecordingText text;
  const TTreemapBitmap b = Draw(f, {.Export = true}, 640, 400, &text);
  EXPECT_EQ(text.begun, 1);
  EXPECT_EQ(text.ended, 1);
  // The root's band: at left + 4 of its box, one line, clipped to the band.
  const TRecordingText::TLine* root = text.Find(u"/data/");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->x, 4);
  EXPECT_EQ(root->y, 0);
  EXPECT_EQ(root->clipBottom, 12);
  EXPECT_EQ(root->text.back(), u')');
  // Children are laid out below the band and inside the 2-pixel side margins.
  for (uint32_t i = 0; i < f.tree.ChildCount(1); ++i) {
    const TreeNodeData& c = f.tree.Data(f.tree.Child(1, i));
    if (!c.HasTreemapCache) continue;
    EXPECT_GE(c.TreemapCache[0], 2);
    EXPECT_GE(c.TreemapCache[1], 13);
  }
  // The file group draws no band: no line names the media folder's group.
  for (const auto& l : text.lines) EXPECT_EQ(l.text.find(u"文件在"), std::u16string::npos);
  // A folder label has its frame: darker grey down the left edge.
  const TreeNodeData& docs = f.tree.Data(NodeOf(f.tree, f.docs));
  TPixelRect r;
  ASSERT_TRUE(RoundedRect(docs.TreemapCache, r));
  ASSERT_NE(text.Find(u"docs/"), nullptr);
  EXPECT_EQ(b.Pixel(r.Left, r.Top + 5), 0x303030u);
  // Leaf labels: a file big enough shows its name and size.
  EXPECT_NE(text.Find(u"clip.mp4 ("), nullptr);
}

// A view reads the tree while the treemap draws; its rows must never move. A tree shown
// by name is drawn largest first all the same, pixel for pixel as a tree sorted by size.
TEST(TreemapRender, DrawsLargestFirstWithoutReorderingTheTree) {
  TTreemapFixture bySize;
  bySize.tree.SetSort({tcAllocated, true});
  const TTreemapBitmap expected = Draw(bySize, {.Export = true});

  TTreemapFixture byName;
  byName.tree.SetSort({tcFolder, false});
  byName.tree.MakeAllChildren();
  std::vector<uint32_t> rows;
  for (TNodeId n = 0; n < byName.tree.NodeCount(); ++n) rows.push_back(byName.tree.Row(n));
  auto unchanged = [&] {
    for (TNodeId n = 0; n < byName.tree.NodeCount(); ++n)
      if (byName.tree.Row(n) != rows[n]) return false;
    return true;
  };
  // Checked in the middle of the drawing, where a view's paint would run.
  class TWatchingText : public TRecordingText {
   public:
    explicit TWatchingText(std::function<bool()> check) : Check(std::move(check)) {}
    void DrawLine(int x, int y, std::u16string_view t, TColor c, int l, int tp, int r, int b) override {
      if (!Check()) ++moved;
      TRecordingText::DrawLine(x, y, t, c, l, tp, r, b);
    }
    std::function<bool()> Check;
    int moved = 0;
  } text(unchanged);
  Draw(byName, {.Export = true}, 320, 200, &text);
  ASSERT_FALSE(text.lines.empty());
  EXPECT_EQ(text.moved, 0);
  EXPECT_EQ(byName.tree.Sort(), (TTreeSort{tcFolder, false}));
  EXPECT_TRUE(unchanged());

  TTreemapFixture again;
  again.tree.SetSort({tcFolder, false});
  EXPECT_EQ(CompareBitmaps(Draw(again, {.Export = true}), expected), "");
  // media (1.9 MB) is drawn at the left although the tree lists it third.
  const TNodeId first = again.tree.Child(1, 0);  // by name: docs
  const TNodeId media = again.tree.Child(1, 2);
  EXPECT_GT(again.tree.Data(first).TreemapCache[0], again.tree.Data(media).TreemapCache[0]);
}

TEST(TreemapRender, ZoomedDrawingFillsTheAreaWithoutFreeSpace) {
  TTreemapFixture f;
  TValueFormat format;
  TTreemapRenderer r(f.tree, f.m, f.ds, f.colors, format);
  TTreemapBitmap b(200, 100);
  const TNodeId docs = NodeOf(f.tree, f.docs);
  r.Draw(b, {.ShowFreeSpace = true, .TreemapRoot = docs});
  EXPECT_TRUE(r.FreeSpaceRect.empty());
  EXPECT_EQ(r.StripText, u"[/data/docs]");
  EXPECT_EQ(f.tree.Data(docs).TreemapCache, (TctRectangle{4, 4, 192, 92}));
  // A file group as zoom root names its files and folder.
  TNodeId group = kNoNode;
  for (TNodeId n = 1; n < f.tree.NodeCount(); ++n)
    if (f.tree.Data(n).IsFileNode) group = n;
  ASSERT_NE(group, kNoNode);
  r.Draw(b, {.TreemapRoot = group});
  EXPECT_EQ(r.StripText, u"[6 文件在      /data/media]");
}

TEST(TreemapRender, FreeSpaceBoxesAndStripTextOfSeveralSources) {
  TTreemapFixture f;
  TStoreBuilder other(u"/other");
  other.File(other.root, u"big.iso", 2000000, 2000896);
  other.Totals();
  f.m.push_back(std::move(other.store));
  TDiskSizeInfo untrusted;
  untrusted.hastotalandfreespace = true;
  untrusted.totalspace = 100;
  untrusted.freespace = 9000000000;  // more free space than the volume has
  f.ds.push_back(untrusted);
  f.tree.LoadTree(f.m);
  TValueFormat format;
  TTreemapRenderer r(f.tree, f.m, f.ds, f.colors, format);
  for (int width : {320, 40, 3}) {
    TTreemapBitmap b(width, 50);
    r.Draw(b, {.ShowFreeSpace = true, .Export = true});
    EXPECT_EQ(r.StripText, u"[/data] [/other]");
    ASSERT_EQ(r.FreeSpaceRect.size(), 2u);
    for (const TctRectangle& box : r.FreeSpaceRect) {
      EXPECT_GE(box[0], 0);
      EXPECT_LE(box[1], width - 1);
      EXPECT_LE(box[3], 50);
    }
  }
  TTreemapBitmap b(320, 50);
  r.Draw(b, {.Export = true});
  EXPECT_TRUE(r.FreeSpaceRect.empty());
}

TEST(TreemapRender, GrayscaleLeavesThePaletteAsItWas) {
  TTreemapFixture f;
  const TTM_PALLETE before = f.colors.Palette();
  const TColor mp4 = f.colors.GetExtensionColor(u"x.mp4");
  Draw(f, {.Grayscale = true, .Export = true});
  EXPECT_EQ(f.colors.Palette(), before);
  EXPECT_EQ(f.colors.GetExtensionColor(u"x.mp4"), mp4);
  EXPECT_NE(mp4, 0xE0E0E0u);
}

TEST(TreemapImage, FileNameGetsPngAndPlaceholders) {
  const std::tm t = CalendarTime(2025, 11, 24, 7, 5, 9);
  struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"map.jpg", "map.png"},         {"map.PNG", "map.PNG"},
      {"map", "map.png"},             {"out.v2/map", "out.v2/map.png"},
      {"out/%d-%t.png", "out/20251124-070509.png"},
      {"%D.%T", "20251124.png"},  // the extension is decided before expansion
  };
  for (const auto& c : cases) EXPECT_EQ(TreemapImageFileName(c.given, t), c.expected) << c.given;
}

TEST(TreemapImage, WritesThePngAndFailsClearly) {
  TTreemapFixture f;
  TTempFolder tmp;
  TValueFormat format;
  TTreemapRenderer r(f.tree, f.m, f.ds, f.colors, format);

  // Folders are created; the picture read back is the one drawn.
  const std::string file = tmp / "a/b/map.png";
  EXPECT_EQ(DrawTreemapToFile(r, {}, 64, 48, file, true).Width, 64);
  const auto back = ReadPng(file);
  ASSERT_NE(back, nullptr);
  TTreemapBitmap direct(64, 48);
  r.Draw(direct, {.Export = true});
  EXPECT_EQ(std::memcmp(back->Bits(), direct.Bits(), direct.Stride() * 48), 0);

  // Headless, a bitmap that cannot be made is an error, and nothing is written.
  const std::string big = tmp / "big.png";
  EXPECT_THROW(DrawTreemapToFile(r, {}, 70000, 70000, big, true), EBitmapError);
  struct stat st;
  EXPECT_NE(stat(big.c_str(), &st), 0);
  // In the window: reported, then drawn at 1920 x 1080.
  std::string reported;
  const TImageSize size =
      DrawTreemapToFile(r, {}, 70000, 70000, big, false, [&](const std::string& m) { reported = m; });
  EXPECT_FALSE(reported.empty());
  EXPECT_EQ(size.Width, 1920);
  EXPECT_EQ(size.Height, 1080);

  // A file that cannot be written: an error naming it, and no partial file left.
  tmp.File("plain", 1);
  const std::string bad = tmp / "plain/map.png";
  try {
    DrawTreemapToFile(r, {}, 16, 16, bad, true);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
  }
  EXPECT_NE(stat((bad + ".part").c_str(), &st), 0);
}

TEST(TreemapImage, HeadlessStepUsesConfigurationAndOptions) {
  TTreemapFixture f;
  TTempFolder tmp;
  const std::tm t = CalendarTime(2025, 1, 1);
  TTreemapImageOptions options;
  options.File = tmp / "out/%d.jpg";
  options.Width = 80;
  options.Height = 40;
  TTreemapImageSources sources{f.tree, f.m, f.ds, {}};
  sources.Config = [](std::string_view key) -> std::optional<std::u16string> {
    if (key == "color12") return u"255";  // background derives from slot 12
    return std::nullopt;
  };
  f.tree.SetSort({tcFolder, false});
  const std::string written = WriteTreemapImage(options, t, sources);
  EXPECT_EQ(written, tmp / "out/20250101.png");
  const auto png = ReadPng(written);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Width(), 80);
  EXPECT_EQ(f.tree.Sort(), (TTreeSort{tcFolder, false})) << "the tree keeps the order it is shown in";

  options.Width = 0;
  EXPECT_THROW(WriteTreemapImage(options, t, sources), EBitmapError);

  // A filter that hides everything leaves an empty result, which is still a picture:
  // the bare background, no error.
  for (PMFT_RECORD r : f.m[0]->FFileList) r->Filtered = true;
  ASSERT_TRUE(f.tree.LoadTree(f.m));
  options.Width = 80;
  options.File = tmp / "empty.png";
  ASSERT_EQ(WriteTreemapImage(options, t, sources), tmp / "empty.png");
  const auto empty = ReadPng(tmp / "empty.png");
  ASSERT_NE(empty, nullptr);
  int others = 0;
  for (int y = 0; y < empty->Height(); ++y)
    for (int x = 0; x < empty->Width(); ++x) others += empty->Pixel(x, y) != empty->Pixel(0, 0);
  EXPECT_EQ(others, 0);
}

}  // namespace
