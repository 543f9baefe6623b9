/*
 * Converts names between raw bytes and UTF-16 in both directions. NameFromBytes decodes
 * well-formed UTF-8 and turns each byte it cannot decode into the unit U+DC00 plus that byte.
 * AppendNameBytes, which NameToBytes wraps, re-encodes the units and writes each unit in
 * U+DC80..U+DCFF back as its single byte.
 */
#include "base/name_codec.h"

#include <cstdint>

std::u16string NameFromBytes(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Work out the sequence length and minimum value; reject overlongs and surrogates
    // so that every accepted sequence re-encodes to the same bytes.
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms; for
    // example 0xC3 0xA9 gives cp 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
    // A sequence cut short by the end of the input fails here and is escaped byte by byte.
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // For example 0xE0 0x80 0x80 yields cp 0, below min 0x800, so it is refused; 0xF4 0x90 0x80
    // 0x80 yields a value above 0x10FFFF.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      // Only the lead byte is escaped; the bytes after it are examined again on their own, so a
      // stray continuation byte is escaped by itself.
      out.push_back(static_cast<char16_t>(0xDC00 + c));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // For example U+1F600 becomes 0xF600 here, then the high unit 0xD800 + 0x3D = 0xD83D and the
      // low unit 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string NameToBytes(std::u16string_view name) {
  std::string out;
  AppendNameBytes(out, name);
  return out;
}

void AppendNameBytes(std::string& out, std::u16string_view name) {
  out.reserve(out.size() + name.size());
  const size_t n = name.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = name[i];
    // Only a high unit directly followed by a low unit is joined back into one code point; the
    // loop then skips the low unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - 0xDC00));  // an escaped raw byte
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}
