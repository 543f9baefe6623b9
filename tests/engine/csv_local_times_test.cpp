// Times in an exported file are local times; the import takes each back to UTC by the
// zone rules of its own date, so that an export and its import give the same instants.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <ctime>
#include <string>

#include "platform/local_time.h"
#include "platform/zone_offsets.h"
#include "support/zone_guard.h"

namespace {

constexpr double kSecond = 1.0 / 86400;

}  // namespace

TEST(CsvLocalTimes, EachDateUsesItsOwnRules) {
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* what;
    TDateTime local, utc;
  } cases[] = {
      {"winter", At(2024, 1, 15, 12, 0, 0), At(2024, 1, 15, 11, 0, 0)},
      {"summer", At(2024, 7, 15, 12, 0, 0), At(2024, 7, 15, 10, 0, 0)},
      {"first summer second", At(2024, 3, 31, 3, 0, 0), At(2024, 3, 31, 1, 0, 0)},
      {"last winter second", At(2024, 3, 31, 1, 59, 59), At(2024, 3, 31, 0, 59, 59)},
      {"twice: the earlier", At(2024, 10, 27, 2, 30, 0), At(2024, 10, 27, 0, 30, 0)},
      {"after the change back", At(2024, 10, 27, 3, 0, 0), At(2024, 10, 27, 2, 0, 0)},
      {"never: the offset before", At(2024, 3, 31, 2, 30, 0), At(2024, 3, 31, 1, 30, 0)},
  };
  TZoneOffsets offsets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDateTime utc = 0;
    ASSERT_TRUE(offsets.LocalToUtc(c.local, utc));
    EXPECT_NEAR(utc, c.utc, kSecond / 100);
  }
  TDateTime utc = 0;
  EXPECT_FALSE(offsets.LocalToUtc(At(1500, 1, 1, 0, 0, 0), utc));
}

// Every instant of a year, exported as local time and read back, is the same instant
// (the repeated hour when clocks go back can only come back as its earlier reading).
TEST(CsvLocalTimes, RoundTripsAgreeWithTheExportsConversion) {
  for (const char* tz : {"CET-1CEST,M3.5.0,M10.5.0/3", "ACST-9:30ACDT,M10.1.0,M4.1.0/3", "UTC0"}) {
    SCOPED_TRACE(tz);
    ZoneGuard zone(tz);
    TZoneOffsets offsets;
    int mismatches = 0, repeated = 0;
    for (TDateTime u = At(2023, 12, 25, 0, 0, 0); u < At(2025, 1, 5, 0, 0, 0); u += 37 * 60 * kSecond) {
      TDateTime local = 0, cachedLocal = 0, back = 0;
      ASSERT_TRUE(UtcToLocalTime(u, local));
      ASSERT_TRUE(offsets.UtcToLocal(u, cachedLocal));
      if (std::fabs(cachedLocal - local) > kSecond / 100) ++mismatches;
      ASSERT_TRUE(offsets.LocalToUtc(local, back));
      if (std::fabs(back - u) > kSecond / 100) {
        TDateTime again = 0;
        UtcToLocalTime(back, again);
        EXPECT_NEAR(again, local, kSecond / 100);  // the same local time, read earlier
        EXPECT_LT(back, u);
        ++repeated;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_LE(repeated, 2 * 2);  // one repeated hour a year, sampled every 37 minutes
  }
}
