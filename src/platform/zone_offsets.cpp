#include "platform/zone_offsets.h"

#include <cmath>
#include <ctime>

namespace {

constexpr double kSecondsPerDayF = 86400.0;
constexpr int64_t kSecondsPerDay = 86400;
constexpr double kEpochDay = 25569.0;  // 1970-01-01 as a date-time
// The range the system conversion is trusted with: 1601-01-01 up to the end of 30827.
constexpr double kFirstDay = -109205.0;
constexpr double kEndDay = 10539518.0;

int32_t SystemOffset(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm parts{};
  if (!localtime_r(&t, &parts)) return 0;
  return static_cast<int32_t>(parts.tm_gmtoff);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool InRange(TDateTime v) { return std::isfinite(v) && v >= kFirstDay && v < kEndDay; }

// Whole seconds since 1970, after rounding to the millisecond: a time read as whole
// seconds must not slip to the second before through the double's rounding.
int64_t UnixSeconds(TDateTime v) {
  return FloorDiv(std::llround((v - kEpochDay) * kSecondsPerDayF * 1000.0), 1000);
}

}  // namespace

int32_t TZoneOffsets::OffsetAt(int64_t unixSeconds) {
  const int64_t day = FloorDiv(unixSeconds, kSecondsPerDay);
  auto it = FDays.find(day);
  if (it == FDays.end()) {
    // A day whose first and last second agree is taken to keep that offset all day:
    // zones change at most once a day.
    const int32_t first = SystemOffset(day * kSecondsPerDay);
    const int32_t last = SystemOffset(day * kSecondsPerDay + kSecondsPerDay - 1);
    it = FDays.emplace(day, first == last ? first : kChangesThatDay).first;
  }
  return it->second != kChangesThatDay ? it->second : SystemOffset(unixSeconds);
}

bool TZoneOffsets::UtcToLocal(TDateTime utc, TDateTime& local) {
  if (!InRange(utc)) return false;
  local = utc + OffsetAt(UnixSeconds(utc)) / kSecondsPerDayF;
  return true;
}

bool TZoneOffsets::LocalToUtc(TDateTime local, TDateTime& utc) {
  if (!InRange(local)) return false;
  // The offset that applies is one of those in force around that time; a candidate is
  // right when converting it back gives the local time again.
  const int64_t near = UnixSeconds(local);
  const int32_t offsets[] = {OffsetAt(near - kSecondsPerDay), OffsetAt(near),
                             OffsetAt(near + kSecondsPerDay)};
  bool found = false;
  TDateTime best = 0;
  for (int32_t o : offsets) {
    const TDateTime candidate = local - o / kSecondsPerDayF;
    if (!InRange(candidate) || OffsetAt(UnixSeconds(candidate)) != o) continue;
    if (!found || candidate < best) best = candidate;
    found = true;
  }
  // A local time that never occurred: read it with the offset from before the change.
  utc = found ? best : local - offsets[0] / kSecondsPerDayF;
  return InRange(utc);
}
