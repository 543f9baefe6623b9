/*
 * These tests cover the integer HLS colour model, the treemap palettes, and the choice of palette
 * slot for a file name. A slot comes either from the top-twelve extensions by size or from
 * per-slot extension lists, and slot 12 is used when nothing matches. They also cover loading
 * colours from a configuration section through a key reader, and the values each UI theme gives.
 * Reader wraps a map as that key reader. For a grey, ScaleLuminance scales the level directly.
 */
#include <gtest/gtest.h>

#include <map>

#include "query/file_type_stats.h"
#include "treemap/hls_color.h"
#include "treemap/treemap_colors.h"
#include "treemap/ui_theme.h"

namespace {

// Splits the bytes in written order, e.g. 0x9B500C gives red 0x9B, green 0x50 and blue 0x0C.
constexpr TColor Hex(uint32_t rrggbb) {  // #RRGGBB as written in the palette table
  return RGBColor((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

TEST(HlsColor, DefaultPaletteFollowsFromTheBaseColours) {
  // There is one expected colour for each of the 13 palette slots.
  const TColor expected[13] = {Hex(0x9B500C), Hex(0x8B8E04), Hex(0x16751F), Hex(0x6D28A5),
                               Hex(0x87264D), Hex(0x0F70C6), Hex(0x5852FA), Hex(0xA31D96),
                               Hex(0xB10C0B), Hex(0x4D691C), Hex(0x0F9E7E), Hex(0x613F15),
                               Hex(0x484848)};
  const TTM_PALLETE p = DefaultPalette();
  for (int i = 0; i < 13; ++i) EXPECT_EQ(p[i], expected[i]) << "slot " << i;
}

TEST(HlsColor, DerivedTreemapColours) {
  // For grey 0x48 = 72: 72 * 0.8 = 57.6 gives 0x39, and 72 * 2 = 144 gives 0x90.
  EXPECT_EQ(ScaleLuminance(0x484848, 0.8), 0x393939u);  // background
  EXPECT_EQ(ScaleLuminance(0x484848, 2.0), 0x909090u);  // free space
  // Luminance beyond the scale saturates instead of wrapping.
  EXPECT_EQ(ScaleLuminance(0xE0E0E0, 2.0), 0xFFFFFFu);
  EXPECT_EQ(ScaleLuminance(Hex(0xDC7212), 3.0), 0xFFFFFFu);
  EXPECT_EQ(ScaleLuminance(Hex(0xDC7212), 0.0), 0x000000u);
  EXPECT_EQ(ScaleLuminance(Hex(0xDC7212), -1.0), 0x000000u);
  // The dark theme's compressed-file colour: RGB(0,128,128) lightened twice.
  EXPECT_EQ(LightenColor(LightenColor(RGBColor(0, 128, 128))), RGBColor(0, 203, 202));
  // White cannot get lighter and stays white.
  EXPECT_EQ(LightenColor(0xFFFFFF), 0xFFFFFFu);
}

// Hue and luminance run 0 to 240 here, with red at hue 0, green at 80 and blue at 160; the greys
// use hue 160 and saturation 0.
TEST(HlsColor, KnownConversions) {
  struct TCase {
    TColor c;
    THLS hls;
  } cases[] = {
      {RGBColor(255, 0, 0), {0, 120, 240}},    {RGBColor(0, 255, 0), {80, 120, 240}},
      {RGBColor(0, 0, 255), {160, 120, 240}},  {RGBColor(255, 255, 255), {160, 240, 0}},
      {RGBColor(0, 0, 0), {160, 0, 0}},        {RGBColor(128, 128, 128), {160, 120, 0}},
  };
  for (const TCase& t : cases) {
    const THLS h = ColorToHLS(t.c);
    EXPECT_EQ(h.H, t.hls.H) << std::hex << t.c;
    EXPECT_EQ(h.L, t.hls.L) << std::hex << t.c;
    EXPECT_EQ(h.S, t.hls.S) << std::hex << t.c;
    // The reverse conversion is checked for coloured cases, and for greys only when L is a
    // multiple of 8; all three greys here (0, 120, 240) qualify.
    if (t.hls.S != 0 || t.hls.L % 8 == 0) {
      EXPECT_EQ(HLSToColor(h), t.c) << std::hex << t.c;
    }
  }
}

TEST(HlsColor, RoundTripStaysWithinTheModelsPrecision) {
  // 241 levels for 256 channel values: the integer model is not exactly invertible, but
  // a colour never drifts by more than a few steps per channel.
  int worst = 0, exact = 0, total = 0;
  // The steps of 3, 5 and 7 give 86 * 52 * 37 = 165,464 sample colours, so more than 8,273 must
  // come back exactly.
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 7) {
        const TColor c = RGBColor(r, g, b);
        const TColor back = HLSToColor(ColorToHLS(c));
        const int e = std::max({std::abs(GetRValue(back) - r), std::abs(GetGValue(back) - g),
                                std::abs(GetBValue(back) - b)});
        worst = std::max(worst, e);
        exact += e == 0;
        ++total;
      }
  EXPECT_LE(worst, 6);
  EXPECT_GT(exact, total / 20);
  // Luminance and saturation survive a trip through RGB where the colour is not too dark
  // to carry them.
  for (int h = 0; h < 240; h += 7)
    for (int l = 40; l <= 200; l += 16)
      for (int s = 40; s <= 240; s += 25) {
        // This goes the other way, from HLS to RGB and back, with L from 40 to 200 and S from 40
        // to 240.
        const THLS back = ColorToHLS(HLSToColor({h, l, s}));
        EXPECT_EQ(back.L, l) << h << "," << l << "," << s;
        EXPECT_NEAR(back.S, s, 6) << h << "," << l << "," << s;
      }
}

// A configuration section held in a map, as the colours read it.
TConfigValueReader Reader(const std::map<std::string, std::u16string>& values) {
  // The map is captured by value, so the reader stays valid after the temporary map passed to
  // Reader is gone.
  return [values](std::string_view key) -> std::optional<std::u16string> {
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(TreemapColors, ColourBySizeFollowsTheTopTwelve) {
  TTreemapColors c;
  std::vector<std::u16string> top = {u".mp4", u"", u".jpg", u"*", u"*", u"*",
                                     u"*",    u"*", u"*",    u"*", u"*", u"*"};
  // Position in the list is the slot: .mp4 is 0, the empty extension is 1 and .jpg is 2; the "*"
  // fillers take slots 3 to 11.
  c.SetExtSizesTop12(top);
  const TTM_PALLETE& p = c.Palette();
  struct {
    const char16_t* name;
    int slot;
  } cases[] = {
      {u"movie.mp4", 0},  {u"MOVIE.MP4", 0},    {u"README", 1},  {u"photo.JPG", 2},
      {u"archive.zip", 12}, {u"star.*", 12},     {u"*", 1},       {u"name.", 12},
      // 16 units with the dot: no extension, so the empty extension's slot.
      {u"x.abcdefghijklmno", 1}, {u"x.abcdefghijklmn", 12},
  };
  // Each case checks the slot and also that the colour is that palette slot.
  for (const auto& t : cases) {
    EXPECT_EQ(c.ExtensionSlot(t.name), t.slot) << std::string(t.name, t.name + 3);
    EXPECT_EQ(c.GetExtensionColor(t.name), p[t.slot]);
  }
  // Fewer than twelve types: the "*" fillers never match, so nothing uses slots 3-11.
  top.resize(2);
  // Only .mp4 and the empty extension remain, so .jpg now falls to slot 12.
  c.SetExtSizesTop12(top);
  EXPECT_EQ(c.ExtensionSlot(u"a.jpg"), 12);
}

TEST(TreemapColors, LookupAgreesWithTheStatisticsKey) {
  // Colour by size must find a file under exactly the key the statistics counted it by.
  const char16_t* names[] = {u"a.JPG", u"b.Jpg", u"README", u"x.tar.GZ", u"name.", u".gitignore",
                             u"x.abcdefghijklmno", u"x.ABCDEFGHIJKLMN", u"\u00c9t\u00e9.\u00c9XT",
                             u"y.\u00e9xt"};
  for (const char16_t* name : names) {
    TTreemapColors c;
    // Every other entry is "*", which never matches, so only slot 7 can match.
    std::vector<std::u16string> top(12, u"*");
    // The key is made by the same ExtensionKey the statistics use, so lookup and counting must
    // agree for each name.
    top[7] = ExtensionKey(name);
    c.SetExtSizesTop12(top);
    EXPECT_EQ(c.ExtensionSlot(name), 7);
  }
  TTreemapColors c;
  c.SetExtSizesTop12({u".\u00e9xt"});  // only ASCII letters fold, as in the statistics
  // É is not folded to é, so .ÉXT misses; in x.éXT only XT folds, giving .éxt in slot 0.
  EXPECT_EQ(c.ExtensionSlot(u"x.\u00c9XT"), 12);
  EXPECT_EQ(c.ExtensionSlot(u"x.\u00e9XT"), 0);
}

TEST(TreemapColors, ColourByExtensionLists) {
  TTreemapColors c;
  TTM_FILEEXTENSIONS lists = DefaultFileExtensions();
  // The list is split on commas, with spaces trimmed, empty items skipped and case ignored.
  lists[5] = u"mp3, .ogg ,, Flac";  // mp3 also in slot 0: the lower slot keeps it
  c.SetFileExtensions(lists);
  // With colour by size off, the extension lists decide the slot.
  c.SetColorBySize(false);
  struct {
    const char16_t* name;
    int slot;
  } cases[] = {
      {u"song.mp3", 0}, {u"SONG.MP3", 0}, {u"x.flac", 5}, {u"x.FLAC", 5},
      {u"x.ogg", 0},  // ".ogg" typed with its dot never matches, so slot 0 from the defaults
      {u"setup.exe", 4}, {u"x.tar.gz", 3}, {u"unknown.qqq", 12}, {u"README", 12},
  };
  for (const auto& t : cases) EXPECT_EQ(c.ExtensionSlot(t.name), t.slot);
}

TEST(TreemapColors, ChangesClearTheLookupCache) {
  TTreemapColors c;
  c.SetColorBySize(false);
  // This first lookup may be cached; the later checks show that each setter invalidates it.
  const TColor before = c.GetExtensionColor(u"a.mp3");
  EXPECT_EQ(before, c.Palette()[0]);
  TTM_PALLETE p = c.Palette();
  p[0] = 0x123456;
  c.SetPalette(p);
  EXPECT_EQ(c.GetExtensionColor(u"b.mp3"), 0x123456u);
  // With no top twelve set yet, every extension misses and falls to slot 12.
  c.SetColorBySize(true);  // nothing in the top twelve yet
  EXPECT_EQ(c.GetExtensionColor(u"c.mp3"), p[12]);
  c.SetExtSizesTop12({u".mp3"});
  EXPECT_EQ(c.GetExtensionColor(u"d.mp3"), 0x123456u);
}

TEST(TreemapColors, LoadTreemapColorsWithDefaultsForMissingOrBadValues) {
  TTreemapColors c;
  // Colour keys count from 0, but extension-list keys count from 1, so tmfileextensions1 fills
  // list 0 and tmfileextensions13 has no list.
  c.LoadTreemapColors(Reader({{"color0", u"255"},
                              {"color1", u"nonsense"},
                              {"color2", u"-5"},
                              {"color12", u" 1193046 "},
                              {"tmfileextensions1", u"abc,def"},
                              {"tmfileextensions13", u"never"},
                              {"treemapcolorbysize", u"FALSE"}}));
  const TTM_PALLETE defaults = DefaultPalette();
  EXPECT_EQ(c.Palette()[0], 255u);
  EXPECT_EQ(c.Palette()[1], defaults[1]);
  EXPECT_EQ(c.Palette()[2], defaults[2]);
  // Surrounding spaces are accepted: 1193046 is 0x123456.
  EXPECT_EQ(c.Palette()[12], 0x123456u);
  EXPECT_EQ(c.FileExtensions()[0], u"abc,def");
  EXPECT_EQ(c.FileExtensions()[1], DefaultFileExtensions()[1]);
  EXPECT_TRUE(c.FileExtensions()[12].empty());
  EXPECT_FALSE(c.ColorBySize());
  EXPECT_EQ(c.ExtensionSlot(u"x.def"), 0);
  // List 0 was replaced by abc,def, so mp3 no longer matches anything.
  EXPECT_EQ(c.ExtensionSlot(u"x.mp3"), 12);

  // A second load resets every missing key to its default rather than keeping earlier values, and
  // an unreadable flag also falls back to true.
  c.LoadTreemapColors(Reader({{"treemapcolorbysize", u"maybe"}}));
  EXPECT_TRUE(c.ColorBySize());
  EXPECT_EQ(c.Palette(), defaults);
}

TEST(TreemapColors, ColorBlindPalette) {
  const TTM_PALLETE p = ColorBlindPalette();
  EXPECT_EQ(p[0], Hex(0x88CCEE));
  EXPECT_EQ(p[8], Hex(0x882255));
  // Slots 9 to 12 all share one dark grey.
  for (int i = 9; i < 13; ++i) EXPECT_EQ(p[i], 0x202020u);
}

}  // namespace

namespace {

TEST(UITheme, WhichAppearanceApplies) {
  struct {
    int theme;
    bool desktopDark, system, dark;
  } cases[] = {
      {uitAuto, false, false, false}, {uitAuto, true, false, true},  {uitLight, true, false, false},
      {uitDark, false, false, true},  {uitDark, false, true, false}, {7, true, false, true},
  };
  // Auto follows the desktop and Light ignores it. Dark with the system flag set is not dark, and
  // the unknown theme 7 acts dark here on a dark desktop.
  for (const auto& c : cases)
    EXPECT_EQ(ThemeValues(c.theme, c.desktopDark, c.system, 0x996633).Dark, c.dark)
        << c.theme << c.desktopDark << c.system;
}

TEST(UITheme, ValuesOfEachAppearance) {
  const TThemeValues light = ThemeValues(uitLight, false, false, 0x996633);
  EXPECT_EQ(light.Accent, 0xC8C8C8u);
  EXPECT_EQ(light.UpdateBarFrom, RGBColor(255, 255, 0));
  EXPECT_TRUE(light.TopPanelGradients);
  EXPECT_FALSE(light.OwnerDrawnSearchBoxes);
  const TThemeValues dark = ThemeValues(uitDark, false, false, 0x996633);
  EXPECT_EQ(dark.Accent, ScaleLuminance(0x996633, 0.8));
  EXPECT_EQ(dark.UpdateBarFrom, ScaleLuminance(dark.Accent, 0.8));
  EXPECT_EQ(dark.UpdateBarTo, dark.Accent);
  EXPECT_FALSE(dark.TopPanelGradients);
  // The dark setting adds 0x10 to each channel, and the light setting subtracts 0x10, clamping
  // each channel at 0 on its own.
  EXPECT_EQ(SortedColumnColor(0x202020, true), 0x303030u);
  EXPECT_EQ(SortedColumnColor(0xFFFFFF, false), 0xEFEFEFu);
  EXPECT_EQ(SortedColumnColor(0x0508FF, false), 0x0000EFu);  // no borrow into blue
}

TEST(UITheme, StoredValue) {
  EXPECT_EQ(ReadUITheme(Reader({{"uitheme", u"2"}})), 2);
  // 3 is out of range, and like a non-number or a missing key it reads as 0.
  EXPECT_EQ(ReadUITheme(Reader({{"uitheme", u"3"}})), 0);
  EXPECT_EQ(ReadUITheme(Reader({{"uitheme", u"dark"}})), 0);
  EXPECT_EQ(ReadUITheme(Reader({})), 0);
}

}  // namespace
