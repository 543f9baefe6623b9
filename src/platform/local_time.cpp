/*
 * Converts between the stored day-count date-time form and calendar dates, splits values into a
 * day and a second of that day, and turns UTC into local time through localtime_r. Calendar dates
 * go through two integer routines that count days from 1970-01-01, and kUnixEpochDay shifts that
 * count to the stored form. The local offset in force at process start is computed once and kept,
 * during static initialisation or on the first call, whichever comes first.
 */
#include "platform/local_time.h"

#include <cmath>
#include <ctime>

namespace {

// Civil calendar <-> days since 1970-01-01 (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the previous year and a leap
  // day falls at the end of the year counted.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // The inverse of DaysFromCivil; the year is raised again for January and February because the
  // year counted began in March.
  y += m <= 2;
}

// Windows-compatible range of the conversion: 1601-01-01 up to the end of 30827.
constexpr double kFirstConvertibleDay = -109205.0;
constexpr double kLastConvertibleDay = 10539518.0;  // 30828-01-01

}  // namespace

bool TryEncodeDate(int year, int month, int day, int32_t& dayNumber) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // Gregorian leap rule, so 1900-02-29 is refused (last = 28) while 2000-02-29 is accepted.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return false;
  // Example: 1970-01-01 gives 0 days from DaysFromCivil, plus kUnixEpochDay, so 25569.
  dayNumber = static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month),
                                                 static_cast<unsigned>(day)) +
                                   kUnixEpochDay);
  return true;
}

void DecodeDate(int32_t dayNumber, int& year, int& month, int& day) {
  int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(dayNumber) - kUnixEpochDay, y, m, d);
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

void SplitDateTime(TDateTime value, int64_t& day, int32_t& secondOfDay) {
  day = 0;
  secondOfDay = 0;
  if (!std::isfinite(value) || std::fabs(value) > 1e12) return;
  const int64_t ms = std::llround(value * kSecondsPerDay * 1000.0);
  // Both divisions round toward minus infinity, so negative values land in the earlier day: -0.25
  // gives -21600 seconds, day -1 and secondOfDay 64800.
  int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  secondOfDay = static_cast<int32_t>(seconds - day * 86400);
}

bool UtcToLocalTime(TDateTime utc, TDateTime& local) {
  if (!std::isfinite(utc) || utc < kFirstConvertibleDay || utc >= kLastConvertibleDay)
    return false;
  // To the millisecond first: 01:00:00 must not become 00:59:59.999... and so fall on the
  // other side of a daylight-saving change.
  const int64_t ms = std::llround((utc - kUnixEpochDay) * kSecondsPerDay * 1000.0);
  // Floor division to whole seconds, as in SplitDateTime.
  const time_t t = static_cast<time_t>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
  tm parts{};
  if (!localtime_r(&t, &parts)) return false;
  // tm_gmtoff is the zone's offset in seconds at that instant, daylight saving included; 3600 adds
  // 1/24 day.
  local = utc + static_cast<double>(parts.tm_gmtoff) / kSecondsPerDay;
  return true;
}

TDateTime NowUtc() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochDay + (static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9) / kSecondsPerDay;
}

TDateTime NowLocal() {
  const TDateTime utc = NowUtc();
  TDateTime local = utc;
  // When the conversion fails, UTC itself is returned.
  UtcToLocalTime(utc, local);
  return local;
}

TDateTime StartupLocalOffset() {
  // Initialised once on the first call; C++ runs the lambda on one thread only, even when several
  // ask at once.
  static const TDateTime offset = [] {
    const TDateTime utc = NowUtc();
    TDateTime local = utc;
    UtcToLocalTime(utc, local);
    return local - utc;
  }();
  return offset;
}

namespace {
// Taken while the program's static objects are built, i.e. when it starts.
[[maybe_unused]] const TDateTime gStartupOffset = StartupLocalOffset();
}  // namespace
