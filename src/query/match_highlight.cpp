/*
 * Builds the highlight marks for the file view. HighlightTerms turns the parsed filter into folded
 * literal texts, once per search. HighlightMatches then finds, in each shown text, the first match
 * of every non-negated regular expression and every occurrence of each term. It sorts those spans
 * by start and merges the ones that overlap or touch.
 */
#include "query/match_highlight.h"

#include <algorithm>

#include "base/fold_table.h"

namespace {

// Folds the way the filter does and also maps a backslash to '/', so a term typed with either
// delimiter marks a path shown with the other.
char16_t HighlightFold(char16_t c) {
  const char16_t f = FoldChar(c);
  return f == u'\\' ? u'/' : f;
}

bool ArabicScript(char16_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC);
}

}  // namespace

std::vector<std::u16string> HighlightTerms(const TFilters_AND& filters) {
  std::vector<std::u16string> terms;
  for (auto group = filters.rbegin(); group != filters.rend(); ++group) {
    for (const TFilterItem& item : *group) {
      if (item.regex || item.sizeop > 0 || item.filtertext.empty() || item.NOTFlag) continue;
      if (!item.wildcards) {
        terms.push_back(item.filtertext);
        continue;
      }
      // A '?' stands for an unknown character, so such a pattern yields no term. A pattern like
      // '*.txt' splits into just '.txt', because empty parts around a '*' are skipped.
      if (item.filtertext.find(u'?') != std::u16string::npos) continue;
      size_t from = 0;
      // The <= lets the part after the last star be taken. After a trailing star, from equals
      // size, the find fails, star becomes size and nothing is pushed.
      while (from <= item.filtertext.size()) {
        size_t star = item.filtertext.find(u'*', from);
        if (star == std::u16string::npos) star = item.filtertext.size();
        if (star > from) terms.push_back(item.filtertext.substr(from, star - from));
        from = star + 1;
      }
    }
  }
  for (std::u16string& t : terms)
    for (char16_t& c : t) c = HighlightFold(c);
  return terms;
}

std::vector<TMatchSpan> HighlightMatches(std::u16string_view text, const TFilters_AND& filters,
                                         const std::vector<std::u16string>& terms) {
  std::vector<TMatchSpan> spans;
  for (const TFilters_OR& group : filters)
    for (const TFilterItem& item : group) {
      size_t start = 0, length = 0;
      if (item.regex && !item.NOTFlag && item.regex->Find(text, start, length) && length > 0)
        spans.push_back({start, length});
    }
  std::u16string folded(text);
  for (char16_t& c : folded) c = HighlightFold(c);
  for (const std::u16string& term : terms) {
    size_t at = 0;
    while ((at = folded.find(term, at)) != std::u16string::npos) {
      const auto begin = folded.begin() + static_cast<std::ptrdiff_t>(at);
      // An occurrence that contains any Arabic-script letter is not marked.
      if (std::none_of(begin, begin + static_cast<std::ptrdiff_t>(term.size()), ArabicScript))
        spans.push_back({at, term.size()});
      at += term.size();
    }
  }
  std::sort(spans.begin(), spans.end(), [](const TMatchSpan& a, const TMatchSpan& b) { return a.Start < b.Start; });
  // Overlapping marks become one.
  std::vector<TMatchSpan> merged;
  for (const TMatchSpan& s : spans) {
    // Touching spans merge as well: {0,3} followed by {3,2} becomes {0,5}.
    if (!merged.empty() && s.Start <= merged.back().Start + merged.back().Length) {
      merged.back().Length = std::max(merged.back().Length, s.Start + s.Length - merged.back().Start);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}
