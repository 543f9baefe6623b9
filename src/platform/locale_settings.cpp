/*
 * Reads one locale's number, date and time conventions through newlocale and nl_langinfo_l, turns
 * the UTF-8 separator strings into UTF-16 and takes the date and time separators from the strftime
 * patterns. When the locale's numeric part is C or POSIX, or its name cannot be asked for, the
 * English defaults of TFormatSettings stay. UserFormatSettings reads the environment's locale once
 * and keeps the result.
 */
#include "platform/locale_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace {

// Locale strings are UTF-8 in every locale this program supports.
std::u16string FromUtf8(const char* s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t c = *p++;
    // The lead byte gives the count of continuation bytes; the mask drops its marker bits, leaving
    // 0x1F, 0x0F or 0x07.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3Fu >> extra;
    // A missing continuation byte stops early; the partial value is kept and the next byte starts
    // a new character.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
    // Beyond U+FFFF a surrogate pair is written, e.g. U+1F600 gives 0xD83D 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The first ASCII punctuation mark or blank between the fields of a strftime pattern
// ("%d.%m.%Y" gives '.'); patterns without one ("%Y年%m月%d日") give `fallback`.
char16_t SeparatorOf(const char* pattern, char16_t fallback) {
  for (const char* p = pattern; *p; ++p) {
    if (*p == '%') {
      // The conversion letter after '%' is skipped so it is never taken as the separator.
      if (p[1]) ++p;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80 && (std::strchr("/-.:, ", c) != nullptr)) return static_cast<char16_t>(c);
  }
  return fallback;
}

bool IsPlainCLocale(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

bool ReadFormatSettings(const char* localeName, TFormatSettings& out) {
  // Reset first, so a failure leaves the defaults in out.
  out = TFormatSettings{};
  locale_t loc = newlocale(LC_ALL_MASK, localeName, static_cast<locale_t>(nullptr));
  if (!loc) return false;
  const char* numericName = nullptr;
#ifdef _NL_LOCALE_NAME
  // Without _NL_LOCALE_NAME the name stays null, which IsPlainCLocale counts as plain, so the
  // defaults are kept.
  numericName = nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), loc);
#endif
  if (!IsPlainCLocale(numericName)) {
    out.LocaleName = numericName;
    out.ThousandSeparator = FromUtf8(nl_langinfo_l(THOUSEP, loc));
    out.DecimalSeparator = FromUtf8(nl_langinfo_l(RADIXCHAR, loc));
    out.Grouping = nl_langinfo_l(GROUPING, loc);
    if (out.DecimalSeparator.empty()) out.DecimalSeparator.assign(1, u'.');
    const char* dateFormat = nl_langinfo_l(D_FMT, loc);
    const char* timeFormat = nl_langinfo_l(T_FMT, loc);
    if (dateFormat && *dateFormat) out.ShortDateFormat = dateFormat;
    if (timeFormat && *timeFormat) out.LongTimeFormat = timeFormat;
    out.DateSeparator = SeparatorOf(out.ShortDateFormat.c_str(), u'/');
    out.TimeSeparator = SeparatorOf(out.LongTimeFormat.c_str(), u':');
  }
  freelocale(loc);
  return true;
}

const TFormatSettings& UserFormatSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    if (!ReadFormatSettings("", s)) s = TFormatSettings{};
    return s;
  }();
  return settings;
}
