// Where the filter boxes colour their text: the tokens that the parser reads as
// operators, comparisons, negations or expressions rather than as plain text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct TFilterToken {
  size_t Start;
  size_t Length;
};

// Outside double quotes, a token starts at ! / < = > followed by a non-blank, at PATHLEN,
// NAMELEN, DUPSIZE or DUPCOUNT followed by < = or > and a non-blank, and at a lone A or S
// followed by < = or > and a non-blank. It ends at a space or a double quote.
std::vector<TFilterToken> FilterHighlightTokens(std::u16string_view text);
