// The local time zone's offset from UTC at any instant, fast enough for a row of every
// entry. The C library's conversion (localtime_r) costs most of a microsecond with a
// real zone, so offsets are remembered per UTC day; a day on which the offset changes is
// converted second by second. Each date gets the rules in force on that date, exactly as
// UtcToLocalTime (local_time.h) converts it.
//
// Not thread-safe: one TZoneOffsets per thread (each import or export has its own).
#pragma once

#include <cstdint>
#include <unordered_map>

using TDateTime = double;

class TZoneOffsets {
 public:
  // Local time minus UTC, in seconds, at `unixSeconds` (seconds since 1970-01-01 UTC).
  int32_t OffsetAt(int64_t unixSeconds);

  // Local date-time of a UTC value; false outside 1601-01-01 to 30827-12-31.
  bool UtcToLocal(TDateTime utc, TDateTime& local);
  // The UTC instant a local date-time stands for, by the rules of its own date. A local
  // time that occurs twice (clocks set back) gives the earlier instant; one that never
  // occurred (clocks set forward) is read with the offset in force before the change.
  // False outside 1601-01-01 to 30827-12-31.
  bool LocalToUtc(TDateTime local, TDateTime& utc);

 private:
  static constexpr int32_t kChangesThatDay = INT32_MIN;
  std::unordered_map<int64_t, int32_t> FDays;  // UTC day -> its offset
};
