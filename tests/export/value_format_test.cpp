/*
 * Checks how sizes, counts, percentages and attribute bits become display text. TValueFormat takes
 * its mode and decimal count as fields and its separators through a pointer to a TFormatSettings,
 * so that object must outlive each call; FormatCount takes the settings directly.
 */
#include <gtest/gtest.h>

#include "export/value_format.h"

namespace {

using M = TSizeDisplayMode;

const TFormatSettings kEnglish{};  // "," thousands, "." decimals, groups of three

TFormatSettings German() {
  TFormatSettings fs;
  fs.ThousandSeparator = u".";
  fs.DecimalSeparator = u",";
  return fs;
}

std::u16string Size(uint64_t bytes, M mode, int decimals, const TFormatSettings& fs = kEnglish) {
  TValueFormat f;
  f.DisplayMode = mode;
  f.TreeDecimals = decimals;
  f.Settings = &fs;
  return f.FormatSize(bytes);
}

// Dynamic mode shows plain bytes below 1024, then steps by 1024 up to TB, and a value just under
// the next unit stays in the smaller one as 1,024.0. Fixed modes keep their unit even for tiny
// values (512 B is 0.0 GB); UINT64_MAX is 2^64 bytes, 16,777,216 TB; 5 GiB is 5/1024 = 0.00488 TB,
// shown as 0.005.
TEST(FormatSize, UnitsThresholdsAndDecimals) {
  const uint64_t TiB = 1ull << 40, GiB = 1ull << 30;
  struct Case {
    uint64_t bytes;
    M mode;
    int decimals;
    std::u16string text;
  } cases[] = {
      {1023, M::Dynamic, 1, u"1,023 字节   "},
      {1, M::Dynamic, 1, u"1 字节   "},
      {1024, M::Dynamic, 1, u"1.0 KB"},
      {1536, M::Dynamic, 2, u"1.50 KB"},
      {(1ull << 20) - 1, M::Dynamic, 1, u"1,024.0 KB"},
      {TiB - 1, M::Dynamic, 1, u"1,024.0 GB"},
      {TiB, M::Dynamic, 1, u"1.0 TB"},
      {UINT64_MAX, M::Dynamic, 1, u"16,777,216.0 TB"},
      {2 * GiB, M::Dynamic, 0, u"2 GB"},
      {2 * GiB, M::Dynamic, 4, u"2.0000 GB"},
      {512, M::GB, 1, u"0.0 GB"},
      {TiB * 3, M::GB, 1, u"3,072.0 GB"},
      {1, M::KB, 1, u"0.0 KB"},
      {UINT64_MAX, M::MB, 0, u"17,592,186,044,416 MB"},
      {1023, M::Bytes, 1, u"1,023"},
      {UINT64_MAX, M::Bytes, 1, u"18,446,744,073,709,551,615"},
      {5 * GiB, M::TB, 3, u"0.005 TB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Size(c.bytes, c.mode, c.decimals), c.text) << c.bytes << " mode " << int(c.mode);
}

TEST(FormatSize, ZeroIsAPlainZeroInEveryMode) {
  // Zero drops both the unit and the decimals.
  for (M mode : {M::Bytes, M::KB, M::MB, M::GB, M::TB, M::Dynamic}) EXPECT_EQ(Size(0, mode, 2), u"0");
}

TEST(FormatSize, FollowsTheLocaleSeparators) {
  EXPECT_EQ(Size(1536, M::Dynamic, 1, German()), u"1,5 KB");
  EXPECT_EQ(Size(1234567, M::Dynamic, 1, German()), u"1,2 MB");
  EXPECT_EQ(Size(1234567, M::Bytes, 1, German()), u"1.234.567");
  TFormatSettings indian;
  // Group widths run from the right, the last one repeating: 3, then 2s, gives 1,23,45,678.
  indian.Grouping = "\3\2";
  EXPECT_EQ(FormatCount(int64_t{12345678}, indian), u"1,23,45,678");
  TFormatSettings none;
  none.ThousandSeparator.clear();
  EXPECT_EQ(FormatCount(int64_t{1234567}, none), u"1234567");
}

TEST(FormatSize, OutOfRangeDecimalsAreClamped) {
  // Negative decimals act as 0, and 1000 becomes 20: "1." plus 20 digits plus " KB".
  EXPECT_EQ(Size(1024, M::KB, -3), u"1 KB");
  EXPECT_EQ(Size(1024, M::KB, 1000).size(), std::u16string(u"1.").size() + 20 + 3);
}

TEST(CountAndPercentText, GroupingAndDecimals) {
  EXPECT_EQ(FormatCount(int64_t{1234567}, kEnglish), u"1,234,567");
  EXPECT_EQ(FormatCount(int64_t{-1234}, kEnglish), u"-1,234");
  EXPECT_EQ(FormatCount(int64_t{999}, kEnglish), u"999");
  // INT64_MIN has no positive int64 counterpart, yet must print in full.
  EXPECT_EQ(FormatCount(int64_t{INT64_MIN}, kEnglish), u"-9,223,372,036,854,775,808");
  TValueFormat f;
  f.Settings = &kEnglish;
  EXPECT_EQ(f.FormatPercent(12.5f), u"12.5 %");
  EXPECT_EQ(f.FormatPercent(1234.5f), u"1234.5 %");  // no grouping in percentages
  f.TreeDecimals = 0;
  // With no decimals, 99.6 rounds up to 100.
  EXPECT_EQ(f.FormatPercent(99.6f), u"100 %");
  const TFormatSettings de = German();
  f.Settings = &de;
  f.TreeDecimals = 2;
  EXPECT_EQ(f.FormatPercent(12.5f), u"12,50 %");
}

// As the cases show: 0x1 R, 0x2 H, 0x4 S, 0x20 A, 0x40 D, 0x800 C; 0x867 is exactly those six
// bits, and bits such as 0x10 or 0x100 to 0x400 add no letter.
TEST(AttributeLetters, OnlyTheSixLettersInTheirOrder) {
  struct Case {
    uint32_t attributes;
    std::u16string letters;
  } cases[] = {
      {0x21, u"RA"},          {0x10, u""},       {0, u""},
      {0x867, u"RHSADC"},     {0xFFFFFFFF, u"RHSADC"},
      {0x800 | 0x4, u"SC"},   {0x40, u"D"},      {0x400 | 0x200 | 0x100, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(AttributeLetters(c.attributes), c.letters) << std::hex << c.attributes;
}

TEST(FormatSettings, CLocaleUsesEnglishConventions) {
  TFormatSettings fs;
  ASSERT_TRUE(ReadFormatSettings("C", fs));
  EXPECT_EQ(fs.ThousandSeparator, u",");
  EXPECT_EQ(fs.DecimalSeparator, u".");
  EXPECT_EQ(fs.DateSeparator, u'/');
  EXPECT_EQ(fs.TimeSeparator, u':');
  // A locale name that does not exist makes ReadFormatSettings return false.
  EXPECT_FALSE(ReadFormatSettings("xx_NOPE.UTF-8", fs));
}

}  // namespace
