#include "app/source_overlap.h"

#include <string_view>

namespace {

// The path with a slash at its end and only one: "/" stays "/", "/home//" is "/home/".
std::u16string WithOneSlash(std::u16string_view path) {
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  return std::u16string(path) + u'/';
}

}  // namespace

std::optional<std::pair<size_t, size_t>> FindContainedSource(const std::vector<std::u16string>& paths) {
  std::vector<std::u16string> folders;
  folders.reserve(paths.size());
  for (const std::u16string& p : paths) folders.push_back(WithOneSlash(p));
  for (size_t a = 0; a < folders.size(); ++a)
    for (size_t b = 0; b < folders.size(); ++b)
      if (a != b && !paths[b].empty() && folders[a].starts_with(folders[b])) return std::pair{a, b};
  return std::nullopt;
}
