// Where a name or path shown in the file view matches the search, so that the view can
// draw those parts bold and coloured: the first match of every regular expression, and
// every occurrence of each plain text (a wildcard pattern gives its parts between "*";
// a pattern with "?" gives nothing). Text inside right-to-left (Arabic-script) letters
// is never marked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "query/filter_types.h"

struct TMatchSpan {
  size_t Start;
  size_t Length;
};

// The texts to look for, built once per search text. Folded as the filter folds.
std::vector<std::u16string> HighlightTerms(const TFilters_AND& filters);

// The marked parts of `text`, sorted and not overlapping.
std::vector<TMatchSpan> HighlightMatches(std::u16string_view text, const TFilters_AND& filters,
                                         const std::vector<std::u16string>& terms);
