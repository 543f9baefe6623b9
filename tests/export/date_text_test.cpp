/*
 * Checks the date helpers the export uses: UTC-to-local conversion under a fixed zone, the fixed
 * export text of a TDateTime, the locale-shaped view text, and day-number encoding and decoding. A
 * TDateTime counts days from 1899-12-30 as day 0, with the time of day as the fraction, so each
 * expected value follows from that count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "export/date_text.h"
#include "support/zone_guard.h"

namespace {

// The offset must come from the date being converted: 00:59:59 UTC on 2023-03-26 is still winter
// (+1, 01:59:59), while 01:00:00 is already summer (+2, 03:00:00), so no local 02:xx appears.
TEST(UtcToLocal, AppliesTheDaylightSavingRuleOfTheDateItself) {
  ZoneGuard zone(kCentralEurope);
  struct Case {
    TDateTime utc, local;
  } cases[] = {
      {At(2023, 7, 1, 12, 0, 0), At(2023, 7, 1, 14, 0, 0)},    // summer: +2
      {At(2023, 1, 15, 12, 0, 0), At(2023, 1, 15, 13, 0, 0)},  // winter: +1
      // The spring change at 01:00 UTC: one second before and the second itself.
      {At(2023, 3, 26, 0, 59, 59), At(2023, 3, 26, 1, 59, 59)},
      {At(2023, 3, 26, 1, 0, 0), At(2023, 3, 26, 3, 0, 0)},
      {At(1999, 12, 31, 23, 30, 0), At(2000, 1, 1, 0, 30, 0)},  // across a year end
  };
  // A tolerance of 1e-9 day is under a tenth of a millisecond, so each result must match to the
  // second.
  for (const auto& c : cases) EXPECT_NEAR(UtcToLocal(c.utc), c.local, 1e-9) << c.utc;
}

TEST(UtcToLocal, UnconvertibleValuesGiveZero) {
  ZoneGuard zone(kCentralEurope);
  // The limit lies between these two noons; NaN, infinity and 1e15 days also map to 0.
  EXPECT_EQ(UtcToLocal(At(1600, 12, 31, 12, 0, 0)), 0);
  EXPECT_EQ(UtcToLocal(NAN), 0);
  EXPECT_EQ(UtcToLocal(INFINITY), 0);
  EXPECT_EQ(UtcToLocal(1e15), 0);
  EXPECT_NE(UtcToLocal(At(1601, 1, 1, 12, 0, 0)), 0);
}

TEST(DateTexts, ExportFormWithTheLocaleSeparators) {
  TFormatSettings fs;
  EXPECT_EQ(ExportDateTimeText(At(2024, 1, 31, 13, 5, 9), fs), u"2024/01/31 13:05:09");
  EXPECT_EQ(ExportDateTimeText(0, fs), u"1899/12/30 00:00:00");
  // 23:59:59.9996 rounds to the next day's midnight, never to 23:59:60.
  EXPECT_EQ(ExportDateTimeText(At(2024, 2, 28, 23, 59, 59) + 0.9996 / 86400, fs), u"2024/02/29 00:00:00");
  // NaN and 1e9 print as day 0 rather than as a broken date.
  EXPECT_EQ(ExportDateTimeText(NAN, fs), u"1899/12/30 00:00:00");
  EXPECT_EQ(ExportDateTimeText(1e9, fs), u"1899/12/30 00:00:00");
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u'.';
  EXPECT_EQ(ExportDateTimeText(At(1601, 1, 1, 0, 0, 1), fs), u"1601.01.01 00.00.01");
}

TEST(DateTexts, ViewFormIsLocalShortDateAndLongTime) {
  ZoneGuard zone(kCentralEurope);
  TFormatSettings fs;
  fs.ShortDateFormat = "%Y-%m-%d";
  fs.LongTimeFormat = "%H:%M:%S";
  // 22:05:09 UTC in summer plus two hours moves the date to the next day as well.
  EXPECT_EQ(ViewDateTimeText(At(2024, 7, 31, 22, 5, 9), fs), u"2024-08-01 00:05:09");
  EXPECT_EQ(ViewDateTimeText(At(1500, 1, 1, 0, 0, 0), fs), u"");  // not convertible
  EXPECT_EQ(ViewDateTimeText(-0.02, fs), u"");  // local day part 0: no date
  fs.ShortDateFormat = "%a %d/%m/%Y";
  EXPECT_EQ(ViewDateTimeText(At(2024, 1, 31, 12, 0, 0), fs), u"Wed 31/01/2024 13:00:00");
}

TEST(Calendar, EncodeDecodeRoundTripAndInvalidDates) {
  int32_t day = -1;
  // 43831 days lie between 1899-12-30 and 2020-01-01.
  ASSERT_TRUE(TryEncodeDate(1899, 12, 30, day));
  EXPECT_EQ(day, 0);
  ASSERT_TRUE(TryEncodeDate(2020, 1, 1, day));
  EXPECT_EQ(day, 43831);
  // Each is invalid: 29 February in 2023 or in 1900 (a century year not divisible by 400), month
  // 13 or 0, years 0 and 10000, 31 April.
  for (const auto& [y, m, d] : {std::tuple{2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {0, 1, 1},
                                {10000, 1, 1}, {2024, 4, 31}, {1900, 2, 29}})
    EXPECT_FALSE(TryEncodeDate(y, m, d, day)) << y << "-" << m << "-" << d;
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, day));
  // Decoding and then encoding must return the same number for negative days and both range ends.
  for (int32_t n : {-693593, -1, 0, 1, 43831, 2958465}) {
    int y, m, d;
    DecodeDate(n, y, m, d);
    int32_t back;
    ASSERT_TRUE(TryEncodeDate(y, m, d, back));
    EXPECT_EQ(back, n);
  }
}

}  // namespace
