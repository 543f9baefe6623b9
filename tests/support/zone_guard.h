// Time-zone helpers for tests that convert dates: a guard that sets TZ for one test and
// puts the previous zone back, a zone written out as rules (no zone files needed), and
// a UTC date-time from its parts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/store/mft_record.h"
#include "platform/local_time.h"

class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) FOld = old, FHad = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (FHad)
      setenv("TZ", FOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  std::string FOld;
  bool FHad = false;
};

// Central European rules written out.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

inline TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  int32_t day = 0;
  EXPECT_TRUE(TryEncodeDate(y, mo, d, day));
  return day + (h * 3600 + mi * 60 + s) / 86400.0;
}
