/*
 * Checks that file names drawn by the Qt text drawer end up in treemap pictures. Three routes are
 * covered: golden pictures drawn in colour and in grayscale, a direct draw that must stay inside
 * its clip, and a PNG written without a display. The picture tests build a fixture tree, hand a
 * TQtTreemapText to a TTreemapRenderer, and draw into a TTreemapBitmap before checking pixels or
 * the file.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>

#include "support/temp_folder.h"
#include "support/treemap_fixture.h"
#include "treemap/treemap_render.h"
#include "ui/headless_treemap.h"
#include "ui/qt_treemap_text.h"

// Fontconfig keeps its caches for the life of the process; LeakSanitizer would report
// them at exit.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// A fixed face and size, so the golden pictures do not follow the desktop's font.
QFont FixedFont() {
  EnsureGuiApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  // A pixel size, unlike a point size, does not scale with the screen's resolution, so the glyphs
  // match the golden pictures on any machine.
  font.setPixelSize(9);
  return font;
}

TEST(TreemapNames, GoldenPicturesWithNames) {
  struct TCase {
    const char* name;
    TTreemapDrawSettings settings;
  } cases[] = {
      {"names_colour", {.ShowFreeSpace = true, .Export = true}},
      {"names_gray", {.Grayscale = true, .Export = true}},
  };
  for (const TCase& c : cases) {
    TTreemapFixture f;
    f.ds[0].itempath = u"/data";
    TValueFormat format;
    TTreemapRenderer r(f.tree, f.m, f.ds, f.colors, format);
    TQtTreemapText text(FixedFont());
    // The renderer keeps only a pointer, so text must outlive Draw; both live in the same loop
    // pass.
    r.Text = &text;
    TTreemapBitmap b(320, 200);
    r.Draw(b, c.settings);
    // CompareWithGolden gives an empty string on a match and a message otherwise.
    EXPECT_EQ(CompareWithGolden(b, "ui", c.name), "") << c.name;
  }
}

TEST(TreemapNames, TextLandsOnTheSameBufferAndStaysInsideItsClip) {
  EnsureGuiApplication();
  TQtTreemapText text(FixedFont());
  TTreemapBitmap b(60, 20);
  text.Begin(b);
  EXPECT_GT(text.TextWidth(u"MMMM"), text.TextWidth(u"M"));
  EXPECT_GT(text.LineHeight(), 5);
  // Sixteen M's at 9 pixels are far wider than the 30 by 12 clip given by the last four arguments,
  // so the clip has to cut the line.
  text.DrawLine(2, 0, u"MMMMMMMMMMMMMMMM", 0xFFFFFF, 0, 0, 30, 12);
  text.End();
  int lit = 0;
  // Every lit pixel must fall inside the clip, and more than 20 of them show that the text reached
  // this bitmap.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (b.Pixel(x, y) != 0) {
        ++lit;
        EXPECT_LT(x, 30);
        EXPECT_LT(y, 12);
      }
  EXPECT_GT(lit, 20);
}

TEST(TreemapNames, HeadlessImageWithNamesNeedsNoDisplay) {
  TTreemapFixture f;
  TTempFolder tmp;
  TTreemapImageOptions options;
  options.File = tmp / "map";
  options.Width = 400;
  options.Height = 300;
  options.FreeSpace = true;
  const std::string written =
      WriteTreemapImageWithNames(options, std::tm{}, {f.tree, f.m, f.ds, {}});
  // Only "map" was given; the writer adds the ".png" extension and returns the full path.
  EXPECT_EQ(written, tmp / "map.png");
  const auto png = ReadPng(written);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Height(), 300);
  // The writer ran on Qt's offscreen platform, which is why no display is needed.
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

}  // namespace
