#include "base/mo_catalogue.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr size_t kHeaderSize = 20;
// A catalogue is a few hundred texts; a file far beyond that is not one of ours.
constexpr size_t kMaxFileSize = size_t{64} << 20;

uint32_t Swap(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace

TMoCatalogue::TMoCatalogue(std::string bytes) : FBytes(std::move(bytes)) { Parse(); }

TMoCatalogue TMoCatalogue::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EMoCatalogueError("cannot open " + path);
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxFileSize) throw EMoCatalogueError(path + ": too large for a catalogue");
  }
  if (in.bad()) throw EMoCatalogueError("cannot read " + path);
  try {
    return TMoCatalogue(std::move(bytes));
  } catch (const EMoCatalogueError& e) {
    throw EMoCatalogueError(path + ": " + e.what());
  }
}

void TMoCatalogue::Parse() {
  FEntries.clear();
  const std::string_view file(FBytes);
  if (file.size() > kMaxFileSize) throw EMoCatalogueError("too large for a catalogue");
  if (file.size() < kHeaderSize) throw EMoCatalogueError("too short for a catalogue");
  auto raw = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
    return v;
  };
  const uint32_t magic = raw(0);
  if (magic != kMagic && magic != kMagicSwapped) throw EMoCatalogueError("not a catalogue (magic number)");
  const bool swapped = magic == kMagicSwapped;
  // Every number below comes from the file: read only after its place was checked.
  auto number = [&](uint64_t at) -> uint64_t {
    if (at > file.size() || file.size() - at < 4) throw EMoCatalogueError("a table runs past the end");
    const uint32_t v = raw(static_cast<size_t>(at));
    return swapped ? Swap(v) : v;
  };
  if ((number(4) >> 16) > 1) throw EMoCatalogueError("unknown format revision");
  const uint64_t count = number(8);
  const uint64_t originals = number(12);
  const uint64_t translations = number(16);
  for (const uint64_t table : {originals, translations})
    if (table > file.size() || count > (file.size() - table) / 8) throw EMoCatalogueError("a table runs past the end");

  // The string at entry i of a table, up to its first NUL (a plural's first form).
  auto text = [&](uint64_t table, uint64_t i) {
    const uint64_t length = number(table + i * 8);
    const uint64_t offset = number(table + i * 8 + 4);
    // The string and its terminating NUL lie inside the file.
    if (offset >= file.size() || length >= file.size() - offset || file[offset + length] != '\0')
      throw EMoCatalogueError("a string runs past the end or is not terminated");
    std::string_view s = file.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    return s.substr(0, s.find('\0'));
  };
  FEntries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const std::string_view original = text(originals, i);
    const std::string_view translation = text(translations, i);
    // The empty original holds the catalogue's own header; an empty translation means
    // "not translated".
    if (original.empty() || translation.empty()) continue;
    FEntries.emplace(original, translation);
  }
}

std::optional<std::string_view> TMoCatalogue::Find(std::string_view original) const {
  const auto it = FEntries.find(original);
  if (it == FEntries.end()) return std::nullopt;
  return it->second;
}
