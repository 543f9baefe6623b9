/*
 * Formats numbers, counts, sizes and percentages with the separators from TFormatSettings.
 * FormatNumber renders fixed-point digits with to_chars, strips the sign, groups the integer part
 * and replaces the decimal point. FormatCount groups integer digits directly. TValueFormat builds
 * sizes and percentages on top of these using its display mode and clamped decimals.
 */
#include "export/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/translate.h"

namespace {

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Inserts separators into a string of digits following the C library's grouping rules:
// each byte is a group size counted from the right, the last one repeats, CHAR_MAX or 0
// ends grouping.
std::u16string GroupDigits(const std::u16string& digits, const TFormatSettings& fs) {
  if (fs.ThousandSeparator.empty() || fs.Grouping.empty()) return digits;
  std::u16string out;
  size_t end = digits.size();
  size_t gi = 0;
  int group = static_cast<unsigned char>(fs.Grouping[0]);
  std::vector<std::u16string> parts;
  while (end > 0) {
    // For example, "1234567" with grouping {3,2} yields the parts 567, 34 and 12, joined as
    // 12,34,567. A group equal to the remaining length ends the loop, so no empty leading part or
    // leading separator appears.
    if (group <= 0 || group >= 127 || static_cast<size_t>(group) >= end) {
      parts.push_back(digits.substr(0, end));
      break;
    }
    parts.push_back(digits.substr(end - static_cast<size_t>(group), static_cast<size_t>(group)));
    end -= static_cast<size_t>(group);
    if (gi + 1 < fs.Grouping.size()) group = static_cast<unsigned char>(fs.Grouping[++gi]);
  }
  for (size_t i = parts.size(); i-- > 0;) {
    out += parts[i];
    if (i) out += fs.ThousandSeparator;
  }
  return out;
}

}  // namespace

std::u16string FormatNumber(double value, int decimals, const TFormatSettings& fs) {
  decimals = std::clamp(decimals, 0, 20);
  if (!std::isfinite(value)) value = 0;
  // to_chars, not printf: the window's toolkit switches the C library's numeric locale,
  // and the separators are ours to place.
  char buf[512];
  // The last byte is kept for the terminator. On failure the text becomes empty, and so does the
  // result.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, decimals);
  *(ec == std::errc() ? end : buf) = '\0';
  std::u16string text = Ascii(buf);
  const bool negative = !text.empty() && text[0] == u'-';
  // The sign is removed before grouping so it is never counted as a digit. With "," and "." as
  // separators, -1234.5 becomes "-1,234.5".
  if (negative) text.erase(0, 1);
  const size_t dot = text.find(u'.');
  std::u16string out = negative ? u"-" : u"";
  out += GroupDigits(text.substr(0, dot), fs);
  if (dot != std::u16string::npos) out += fs.DecimalSeparator + text.substr(dot + 1);
  return out;
}

std::u16string FormatCount(uint64_t value, const TFormatSettings& fs) {
  return GroupDigits(Ascii(std::to_string(value).c_str()), fs);
}

std::u16string FormatCount(int64_t value, const TFormatSettings& fs) {
  if (value >= 0) return FormatCount(static_cast<uint64_t>(value), fs);
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing: it becomes
  // 9223372036854775808.
  return u"-" + FormatCount(0 - static_cast<uint64_t>(value), fs);
}

std::u16string AttributeLetters(uint32_t attributes) {
  static const struct {
    uint32_t bit;
    char16_t letter;
  } kLetters[] = {{0x1, u'R'}, {0x2, u'H'}, {0x4, u'S'}, {0x20, u'A'}, {0x40, u'D'}, {0x800, u'C'}};
  std::u16string out;
  // Letters come out in table order. For example, 0x21 gives "RA".
  for (const auto& l : kLetters)
    if (attributes & l.bit) out += l.letter;
  return out;
}

int TValueFormat::Decimals() const { return std::clamp(TreeDecimals, 0, 20); }

std::u16string TValueFormat::FormatSize(uint64_t bytes) const {
  using M = TSizeDisplayMode;
  const bool dynamic = DisplayMode == M::Dynamic;
  const TFormatSettings& fs = FS();
  if (bytes == 0) return u"0";  // in every mode, without a unit
  // Unsigned thresholds; the division happens in double precision on the unsigned value.
  auto scaled = [&](int shift, const char16_t* unit) {
    return FormatNumber(static_cast<double>(bytes) / std::ldexp(1.0, shift), Decimals(), fs) +
           u" " + Translate(unit);
  };
  // Dynamic picks the largest unit the value reaches, so 1536 bytes becomes "1.5 KB" with one
  // decimal. A fixed mode forces its unit, so 500 bytes in KB mode shows "0.5 KB".
  if ((dynamic && bytes >= (1ull << 40)) || DisplayMode == M::TB) return scaled(40, u"TB");
  if ((dynamic && bytes >= (1ull << 30)) || DisplayMode == M::GB) return scaled(30, u"GB");
  if ((dynamic && bytes >= (1ull << 20)) || DisplayMode == M::MB) return scaled(20, u"MB");
  if ((dynamic && bytes >= 1024) || DisplayMode == M::KB) return scaled(10, u"KB");
  if (dynamic) return FormatCount(bytes, fs) + u" " + Translate(u"字节   ");
  // Any mode other than Dynamic, TB, GB, MB and KB shows the plain grouped count without a unit.
  return FormatCount(bytes, fs);
}

std::u16string TValueFormat::FormatPercent(float percent) const {
  TFormatSettings plain = FS();
  // The thousands separator is cleared, so 1234.5 shows ungrouped as "1234.5 %". The locale's
  // decimal separator is still used.
  plain.ThousandSeparator.clear();
  return FormatNumber(percent, Decimals(), plain) + u" %";
}
