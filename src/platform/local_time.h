// Calendar arithmetic on date-time values and the conversion of UTC to local time.
//
// A date-time is a double counting days since 1899-12-30 00:00 (the fraction is the time
// of day), the form records store. Local time comes from the C library's time-zone data
// (TZ, /etc/localtime), which applies the daylight-saving rule in force on the date being
// converted, not the one in force today.
#pragma once

#include <cstdint>

using TDateTime = double;

constexpr double kSecondsPerDay = 86400.0;
// Day number of 1970-01-01, the start of time_t.
constexpr int32_t kUnixEpochDay = 25569;

// Day number of a calendar date; false for a date that does not exist or lies outside
// the years 1 to 9999.
bool TryEncodeDate(int year, int month, int day, int32_t& dayNumber);
// Calendar date of a day number (proleptic Gregorian; works for any int32 day).
void DecodeDate(int32_t dayNumber, int& year, int& month, int& day);
// Splits a value into its day and whole seconds of that day, rounding to the nearest
// millisecond first (so 23:59:59.9996 is the next day). Non-finite values give day 0.
void SplitDateTime(TDateTime value, int64_t& day, int32_t& secondOfDay);

// Local date-time of a UTC value; false when the value is outside 1601-01-01 to
// 30827-12-31 or the C library cannot convert it.
bool UtcToLocalTime(TDateTime utc, TDateTime& local);

TDateTime NowUtc();
TDateTime NowLocal();

// Local time minus UTC, in days, as it was when the process started: date comparisons of
// the filter language and time stamps read from CSV files use this one offset.
TDateTime StartupLocalOffset();
