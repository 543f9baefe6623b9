/*
 * Parses integer text by stripping blanks, a sign and a hex prefix by hand, then reading the bare
 * digits as unsigned with std::from_chars, so the sign and range are checked afterwards.
 */
#include "app/int_text.h"

#include <charconv>

bool TryParseInteger(std::string_view s, int64_t& value) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (negative) {
    // The negative bound is one larger: "-9223372036854775808" gives 2^63, and 0 - magnitude wraps
    // it to INT64_MIN.
    if (magnitude > uint64_t{INT64_MAX} + 1) return false;
    value = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > uint64_t{INT64_MAX}) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

int64_t IntegerOr(std::string_view text, int64_t fallback, int64_t lo, int64_t hi) {
  int64_t v = 0;
  return TryParseInteger(text, v) && v >= lo && v <= hi ? v : fallback;
}
