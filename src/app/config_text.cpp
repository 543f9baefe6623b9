#include "app/config_text.h"

#include "base/name_codec.h"

namespace {

constexpr std::string_view kPrefix = "{UTF8}:";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeConfigText(std::u16string_view text) {
  // NameToBytes gives back the exact bytes of names that were not valid UTF-8.
  const std::string bytes = NameToBytes(text);
  // Printable ASCII stays readable. Control characters are encoded too: a line break
  // stored as it is would end the value and start a new line of the file. A text that
  // itself begins with the prefix must be encoded, or it would be decoded on reading.
  bool plain = !bytes.starts_with(kPrefix);
  for (unsigned char c : bytes) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return bytes;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(kPrefix);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::u16string DecodeConfigText(std::string_view stored) {
  if (!stored.starts_with(kPrefix)) return NameFromBytes(stored);
  stored.remove_prefix(kPrefix.size());
  std::string bytes;
  for (size_t i = 0; i + 1 < stored.size(); i += 2) {
    const int hi = HexDigit(stored[i]), lo = HexDigit(stored[i + 1]);
    bytes += static_cast<char>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
  }
  return NameFromBytes(bytes);
}
