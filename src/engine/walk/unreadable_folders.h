// Folders a walk found but could not read: their own records stay, empty, and the result
// is incomplete there. The walk counts them and keeps the paths of the first few, so that
// whoever shows the result can say so in one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TUnreadableFolders {
  static constexpr size_t kNamed = 5;  // paths kept; the rest are only counted

  int64_t Count = 0;
  std::vector<std::u16string> First;  // at most kNamed, in the order they were found

  bool WantsPath() const { return First.size() < kNamed; }
  void Add(std::u16string path) {
    ++Count;
    if (WantsPath()) First.push_back(std::move(path));
  }
  // Adds another walk's folders after this one's (several sources of one scan).
  void Merge(const TUnreadableFolders& other) {
    Count += other.Count;
    for (const std::u16string& p : other.First)
      if (WantsPath()) First.push_back(p);
  }
  void Clear() {
    Count = 0;
    First.clear();
  }
  // "3 folders could not be read: /a, /b, /c", naming at most kNamed and ending with
  // "…" when there are more; empty when there are none.
  std::string Note() const;
};
