#include <gtest/gtest.h>

#include "treemap/treemap_text.h"

namespace {

// One pixel per code unit keeps the expected widths readable.
int Units(std::u16string_view s) { return static_cast<int>(s.size()); }

TEST(TextFit, SplitAtBlanksKeepsEveryBlank) {
  const std::u16string text = u"      Free Space: [/mnt/a b]";
  const auto words = SplitAtBlanks(text);
  EXPECT_EQ(words.size(), 10u);
  std::u16string joined;
  for (size_t i = 0; i < words.size(); ++i) joined += (i ? u" " : u"") + words[i];
  EXPECT_EQ(joined, text);
  EXPECT_TRUE(SplitAtBlanks(u"").empty());
}

TEST(TextFit, PathEllipsisKeepsTheLastComponent) {
  const auto words = SplitAtBlanks(u"My Music Collection/");
  struct {
    int width;
    const char16_t* expected;
  } cases[] = {
      {100, u"My Music Collection/ (1.5 GB)"},  // fits whole
      {29, u"My Music Collection/ (1.5 GB)"},
      {28, u"My Music ... (1.5 GB)"},
      {20, u"My ... (1.5 GB)"},
      {12, u"... (1.5 GB)"},
      {5, u"(1.5 GB)"},  // nothing fits: the size alone, cut by the clip
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitPathEllipsis(words, u"(1.5 GB)", c.width, Units), c.expected) << c.width;
}

TEST(TextFit, LeafLabelsWrapAndKeepTheSize) {
  const auto words = SplitAtBlanks(u"holiday photo from the beach.jpg");
  const std::u16string size = u"(2.1 MB)";
  // Room for everything on three lines of 20.
  EXPECT_EQ(WrapWithEllipsis(words, size, 20, 3, Units),
            (std::vector<std::u16string>{u"holiday photo from", u"the beach.jpg", u"(2.1 MB)"}));
  // Two lines: the second takes the rest, shortened so that the size stays.
  EXPECT_EQ(WrapWithEllipsis(words, size, 20, 2, Units),
            (std::vector<std::u16string>{u"holiday photo from", u"the ... (2.1 MB)"}));
  // No full line at all still gets one.
  EXPECT_EQ(WrapWithEllipsis(words, size, 20, 0, Units),
            (std::vector<std::u16string>{u"holiday ... (2.1 MB)"}));
  // A word wider than a line is cut at its end.
  EXPECT_EQ(WrapWithEllipsis(SplitAtBlanks(u"averyveryverylongname.txt"), size, 10, 4, Units),
            (std::vector<std::u16string>{u"averyve...", u"(2.1 MB)"}));
}

}  // namespace
