// ASCII-only case mapping, for texts whose case rules are ASCII's: option and key names,
// file extensions in settings, size units, drive letters. Names of files fold through
// the fold table instead (base/fold_table.h).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

template <typename Char>
constexpr Char AsciiLower(Char c) {
  // Only 'A' to 'Z' change. Every other unit, including non-ASCII letters of char16_t, is returned
  // as is.
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + ('a' - 'A')) : c;
}

template <typename Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - ('a' - 'A')) : c;
}

template <typename Char>
std::basic_string<Char> AsciiLowered(std::basic_string_view<Char> s) {
  // Copies the view, then maps each unit in place. The length never changes, so positions match
  // the input.
  std::basic_string<Char> out(s);
  for (Char& c : out) c = AsciiLower(c);
  return out;
}
// Plain overloads let string literals and std::string convert to views; template deduction alone
// would not accept them.
inline std::string AsciiLowered(std::string_view s) { return AsciiLowered<char>(s); }
inline std::u16string AsciiLowered(std::u16string_view s) { return AsciiLowered<char16_t>(s); }

template <typename Char>
std::basic_string<Char> AsciiUppered(std::basic_string_view<Char> s) {
  std::basic_string<Char> out(s);
  for (Char& c : out) c = AsciiUpper(c);
  return out;
}
inline std::string AsciiUppered(std::string_view s) { return AsciiUppered<char>(s); }
inline std::u16string AsciiUppered(std::u16string_view s) { return AsciiUppered<char16_t>(s); }

template <typename Char>
bool AsciiEqualNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // The size test comes first, so std::equal never reads past the end of b. For example, "Ext" and
  // "EXT" are equal, while "ext" and "ext2" differ by size.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) { return AsciiLower(x) == AsciiLower(y); });
}
inline bool AsciiEqualNoCase(std::string_view a, std::string_view b) { return AsciiEqualNoCase<char>(a, b); }
inline bool AsciiEqualNoCase(std::u16string_view a, std::u16string_view b) {
  return AsciiEqualNoCase<char16_t>(a, b);
}
