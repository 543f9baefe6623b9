// The PNG writer's encodings: whatever the compression settings, the file decodes to
// exactly the pixels drawn. Shading gives rows of small steps, flat boxes give runs and
// borders give jumps; all three are in the picture, so every filter meets its edge cases
// (first row, first pixel of a row, differences that wrap around 255).
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include "support/temp_folder.h"
#include "support/treemap_fixture.h"
#include "treemap/png_writer.h"

namespace {

TTreemapBitmap MixedPicture(int w, int h) {
  TTreemapBitmap b(w, h);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      const auto n = static_cast<uint8_t>(noise >> 24);
      const TColor c = y < h / 3       ? RGBColor(x * 3 % 256, y * 5 % 256, 250)
                       : y < 2 * h / 3 ? (x / 16 % 2 ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255))
                                       : RGBColor(n, 255 - n, n ^ 0x5A);
      b.SetPixel(x, y, c);
    }
  return b;
}

}  // namespace

TEST(PngWriter, EveryEncodingReadsBackToTheSamePixels) {
  TTempFolder tmp;
  const TTreemapBitmap picture = MixedPicture(301, 47);  // odd width: rows are padded
  struct Case {
    const char* name;
    TPngEncoding encoding;
  } cases[] = {
      {"the default", {}},
      {"every filter, run coder", {PNG_ALL_FILTERS, true}},
      {"no filter, run coder", {PNG_FILTER_NONE, true}},
      {"every filter, zlib filtered", {PNG_ALL_FILTERS, false, 1, Z_FILTERED}},
      {"up, zlib run lengths", {PNG_FILTER_UP, false, 1, Z_RLE}},
      {"stored, no filter", {PNG_FILTER_NONE, false, 0, Z_DEFAULT_STRATEGY}},
      {"paeth, zlib best", {PNG_FILTER_PAETH, false, 9, Z_DEFAULT_STRATEGY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp / "p.png";
    WritePng(picture, file, c.encoding);
    const auto back = ReadPng(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CompareBitmaps(*back, picture), "");
  }
}
