/*
 * Fits label text into a pixel width using only the caller's measure function, so every width
 * decision is a call to it. SplitAtBlanks breaks a label into words. WrapWithEllipsis fills lines
 * greedily and gives its last allowed line to FitPathEllipsis, which replaces words before the
 * final component with "..." so that component stays. CutWord shortens a single overlong word.
 */
#include "treemap/treemap_text.h"

#include <algorithm>

namespace {

const std::u16string kEllipsis = u"...";

std::u16string Join(const std::vector<std::u16string>& words, size_t begin, size_t end) {
  std::u16string out;
  for (size_t i = begin; i < end; ++i) {
    if (i > begin) out += u' ';
    out += words[i];
  }
  return out;
}

// The longest prefix of `word` followed by "..." that fits, or "..." alone.
std::u16string CutWord(const std::u16string& word, int maxWidth, const TTextMeasure& measure) {
  // Binary search over prefix lengths, assuming width grows with length; mid rounds up so that lo
  // = mid always moves. If not even "..." fits, lo ends at 0 and "..." is returned anyway.
  size_t lo = 0, hi = word.size();
  while (lo < hi) {  // largest n with measure(word[0..n) + "...") <= maxWidth
    const size_t mid = (lo + hi + 1) / 2;
    if (measure(word.substr(0, mid) + kEllipsis) <= maxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  return word.substr(0, lo) + kEllipsis;
}

}  // namespace

std::vector<std::u16string> SplitAtBlanks(std::u16string_view text) {
  std::vector<std::u16string> words;
  if (text.empty()) return words;
  size_t begin = 0;
  while (true) {
    const size_t blank = text.find(u' ', begin);
    // When no blank is left, a count of npos takes the rest; "a  b" gives "a", "", "b".
    words.emplace_back(text.substr(begin, blank == std::u16string_view::npos ? blank : blank - begin));
    if (blank == std::u16string_view::npos) return words;
    begin = blank + 1;
  }
}

std::u16string FitPathEllipsis(const std::vector<std::u16string>& words,
                               const std::u16string& last, int maxWidth,
                               const TTextMeasure& measure) {
  std::u16string full = Join(words, 0, words.size());
  if (!words.empty() && !last.empty()) full += u' ';
  full += last;
  if (measure(full) <= maxWidth) return full;
  // Keep as many leading words as fit before "... last".
  for (size_t keep = words.size(); keep-- > 0;) {
    std::u16string candidate = Join(words, 0, keep);
    if (keep > 0) candidate += u' ';
    candidate += kEllipsis;
    if (!last.empty()) candidate += u' ' + last;
    if (measure(candidate) <= maxWidth) return candidate;
  }
  // Not even "... last" fits: the last component alone, cut by the clip if need be.
  return last.empty() ? kEllipsis : last;
}

std::vector<std::u16string> WrapWithEllipsis(const std::vector<std::u16string>& words,
                                             const std::u16string& last, int maxWidth,
                                             int maxLines, const TTextMeasure& measure) {
  std::vector<std::u16string> all = words;
  if (!last.empty()) all.push_back(last);
  std::vector<std::u16string> lines;
  if (all.empty()) return lines;
  // With last empty, the tail is the final word, which is then also never cut.
  const size_t tail = all.size() - 1;  // the component that must stay visible
  maxLines = std::max(maxLines, 1);
  size_t i = 0;
  while (i < all.size()) {
    // With maxLines 1 this is taken at once, so the single line is FitPathEllipsis of everything.
    if (static_cast<int>(lines.size()) == maxLines - 1) {
      // The last line available takes whatever is left, shortened so the tail stays.
      const std::vector<std::u16string> middle(all.begin() + static_cast<std::ptrdiff_t>(i),
                                               all.begin() + static_cast<std::ptrdiff_t>(tail));
      lines.push_back(FitPathEllipsis(middle, all[tail], maxWidth, measure));
      return lines;
    }
    std::u16string line = all[i];
    // Only a line's first word is cut; a word that does not fit after it opens the next line
    // instead.
    if (i != tail && measure(line) > maxWidth) line = CutWord(line, maxWidth, measure);
    for (++i; i < all.size(); ++i) {
      std::u16string longer = line + u' ' + all[i];
      if (measure(longer) > maxWidth) break;
      line = std::move(longer);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}
