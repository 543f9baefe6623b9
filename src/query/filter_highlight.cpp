/*
 * Finds the spans of filter text to colour in one scan that tracks double quotes and spaces.
 * FilterHighlightTokens opens a token where TokenStartsAt accepts the position and closes it at
 * the next space, quote or end of text; TokenStartsAt relies on ComparisonPrefixAt for keyword and
 * A/S prefixes.
 */
#include "query/filter_highlight.h"

#include "base/ascii_case.h"

namespace {

using View = std::u16string_view;

bool IsOperator(char16_t c) { return c == u'<' || c == u'=' || c == u'>'; }

// Length of the comparison prefix (keyword or lone A/S) at i, or 0 when none starts there.
size_t ComparisonPrefixAt(View text, size_t i) {
  static const View kKeywords[] = {u"PATHLEN", u"NAMELEN", u"DUPSIZE", u"DUPCOUNT"};
  for (View k : kKeywords) {
    if (text.size() - i < k.size()) continue;
    bool same = true;
    // Keywords match case-insensitively: "namelen<5" at 0 returns 7.
    for (size_t j = 0; j < k.size() && same; ++j) same = AsciiUpper(text[i + j]) == k[j];
    if (same) return k.size();
  }
  // A or S counts only at the start or after a space or bar, so in "data>1" the 'a' at 1 gives 0.
  const bool lone = i == 0 || text[i - 1] == u' ' || text[i - 1] == u'|';
  if (lone && (AsciiUpper(text[i]) == u'A' || AsciiUpper(text[i]) == u'S')) return 1;
  return 0;
}

bool TokenStartsAt(View text, size_t i) {
  const auto nonBlankAt = [&](size_t k) { return k < text.size() && text[k] != u' '; };
  const char16_t c = text[i];
  if (c == u'!' || c == u'/' || IsOperator(c)) return nonBlankAt(i + 1);
  const size_t n = ComparisonPrefixAt(text, i);
  // "S>" at the text's end fails: nothing non-blank follows the operator.
  return n > 0 && i + n < text.size() && IsOperator(text[i + n]) && nonBlankAt(i + n + 1);
}

}  // namespace

std::vector<TFilterToken> FilterHighlightTokens(std::u16string_view text) {
  std::vector<TFilterToken> tokens;
  bool inQuotes = false;
  size_t start = View::npos;
  auto close = [&](size_t end) {
    if (start != View::npos) tokens.push_back({start, end - start});
    start = View::npos;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      close(i);
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      continue;
    } else if (c == u' ') {
      close(i);
    } else if (start == View::npos && TokenStartsAt(text, i)) {
      start = i;
    }
  }
  close(text.size());
  return tokens;
}
