/*
 * Parses /proc/self/mountinfo into entries of device numbers, mount root, mount point, type and
 * source. Each line is split on blanks, the "-" separator is located after the six fixed fields,
 * and the escaped fields are decoded; a line that does not fit is dropped rather than ending the
 * parse.
 */
#include "platform/mount_table.h"

#include <fstream>
#include <sstream>

namespace {

// Mountinfo escapes blank, tab, newline and backslash as \ooo.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      // Only three octal digits whose first is 0-3 are decoded, so the value fits a byte; any
      // other backslash is copied as it is.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Runs of blanks yield no empty fields.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(std::string_view text) {
  std::vector<TMountEntry> entries;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    std::vector<std::string_view> f = SplitFields(line);
    // Optional fields lie between the six fixed ones and "-"; the type and source must follow it.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 2 >= f.size()) continue;
    TMountEntry e;
    const std::string_view dev = f[2];
    const size_t colon = dev.find(':');
    if (colon == std::string_view::npos) continue;
    // stoul throws on a non-number or on overflow; the line is then skipped.
    try {
      e.Major = static_cast<unsigned>(std::stoul(std::string(dev.substr(0, colon))));
      e.Minor = static_cast<unsigned>(std::stoul(std::string(dev.substr(colon + 1))));
    } catch (const std::exception&) {
      continue;
    }
    e.Root = Unescape(f[3]);
    e.MountPoint = Unescape(f[4]);
    e.FsType = Unescape(f[dash + 1]);
    e.Source = Unescape(f[dash + 2]);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<TMountEntry> ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

bool IsNtfsMountType(std::string_view fsType) {
  // The generic FUSE types match by name alone, whatever driver is behind them.
  return fsType == "ntfs" || fsType == "ntfs3" || fsType == "fuseblk" || fsType == "fuse" ||
         fsType == "fuse.ntfs-3g" || fsType == "fuseblk.ntfs-3g";
}
