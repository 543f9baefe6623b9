/*
 * Turns TDateTime values into view and export text. ViewDateTimeText converts to local time,
 * splits the value into a day number and seconds, and renders a tm through the locale's patterns
 * with a per-thread cached locale_t. The export path bypasses the locale library and writes
 * fixed-width digits directly.
 */
#include "export/date_text.h"

#include <locale.h>
#include <time.h>

#include <cmath>

#include "base/name_codec.h"

namespace {

// Day numbers of 0001-01-01 and 9999-12-31.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;

// newlocale is too slow for every painted row; each thread keeps the last one it made.
struct TLocaleCache {
  std::string Name;
  locale_t Loc = static_cast<locale_t>(nullptr);
  ~TLocaleCache() {
    if (Loc) freelocale(Loc);
  }
  // The cached locale is reused only for the same name. A name that newlocale rejects is cached as
  // the C locale, so it is not retried on every call.
  locale_t Get(const std::string& name) {
    if (Loc && name == Name) return Loc;
    if (Loc) freelocale(Loc);
    Name = name;
    Loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!Loc) Loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return Loc;
  }
};

std::u16string Strftime(const std::string& pattern, const tm& parts, const TFormatSettings& fs) {
  thread_local TLocaleCache cache;
  locale_t loc = cache.Get(fs.LocaleName);
  char buf[256];
  // strftime returns 0 when the text would not fit in 256 bytes, and that gives the empty text.
  // The process locale is used only when even the C locale cannot be made.
  size_t n = loc ? strftime_l(buf, sizeof buf, pattern.c_str(), &parts, loc)
                 : strftime(buf, sizeof buf, pattern.c_str(), &parts);
  return NameFromBytes(std::string_view(buf, n));
}

}  // namespace

TDateTime UtcToLocal(TDateTime value) {
  TDateTime local = 0;
  return UtcToLocalTime(value, local) ? local : 0;
}

std::u16string ViewDateTimeText(TDateTime utc, const TFormatSettings& fs) {
  const TDateTime local = UtcToLocal(utc);
  // This covers a failed conversion, since UtcToLocal returns 0, and also any time on day 0.
  if (std::trunc(local) == 0) return {};
  int64_t day;
  int32_t second;
  SplitDateTime(local, day, second);
  if (day < kFirstDay || day > kLastDay) return {};
  int y, m, d;
  DecodeDate(static_cast<int32_t>(day), y, m, d);
  tm parts{};
  parts.tm_year = y - 1900;
  parts.tm_mon = m - 1;
  parts.tm_mday = d;
  parts.tm_hour = second / 3600;
  parts.tm_min = second / 60 % 60;
  parts.tm_sec = second % 60;
  // Weekday, for patterns that name it: day 0 (1899-12-30) was a Saturday.
  parts.tm_wday = static_cast<int>(((day % 7) + 7 + 6) % 7);
  return Strftime(fs.ShortDateFormat, parts, fs) + u" " + Strftime(fs.LongTimeFormat, parts, fs);
}

void AppendExportDateTime(std::string& out, TDateTime value, char dateSeparator, char timeSeparator) {
  int64_t day;
  int32_t second;
  SplitDateTime(value, day, second);
  if (day < kFirstDay || day > kLastDay) day = second = 0;
  int y, m, d;
  DecodeDate(static_cast<int32_t>(day), y, m, d);
  // The range check above keeps years within four digits. For example, 2024 is written as two(20)
  // and then two(24).
  const int parts[6] = {y, m, d, second / 3600, second / 60 % 60, second % 60};
  char buf[19];
  char* p = buf;
  auto two = [&p](int v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  two(parts[0] / 100);
  two(parts[0] % 100);
  *p++ = dateSeparator;
  two(parts[1]);
  *p++ = dateSeparator;
  two(parts[2]);
  *p++ = ' ';
  two(parts[3]);
  *p++ = timeSeparator;
  two(parts[4]);
  *p++ = timeSeparator;
  two(parts[5]);
  out.append(buf, sizeof buf);
}

std::u16string ExportDateTimeText(TDateTime value, const TFormatSettings& fs) {
  std::string text;
  // The placeholders \x01 and \x02 never appear among the digits, so each one marks a separator
  // slot. The loop swaps in the locale's UTF-16 separators and widens the ASCII digits to
  // char16_t.
  AppendExportDateTime(text, value, '\x01', '\x02');
  std::u16string out;
  for (char c : text) out += c == '\x01' ? fs.DateSeparator : c == '\x02' ? fs.TimeSeparator : char16_t(c);
  return out;
}
