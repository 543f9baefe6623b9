// The filter language: turning a filter text into a TFilters_AND.
//
// Terms separated by spaces are ANDed; alternatives within a term, separated by |, are
// ORed. An alternative is quoted text, !negated, a comparison (size, allocated size,
// date, date-time, name or path length, duplicate figures), a keyword (=folders,
// =files, =dups), /a regular expression/, a wildcard pattern or plain text. Texts match
// without regard to case and the folded accents, and \ and / count as the same
// character, so one filter serves Windows paths and Linux paths alike. Parsing never
// fails: anything that is not a valid comparison or expression is matched as text.
#pragma once

#include <string>
#include <string_view>

#include "query/filter_types.h"

// Frees and rebuilds `filters` from `text`. `wholePath` is the caller's whole-path
// switch; it is turned on by any alternative that contains \ or /, and later alternatives
// are rewritten for whole-path matching once it is on.
void ParseFilter(std::u16string_view text, TFilters_AND& filters, bool& wholePath);
void FreeFilters(TFilters_AND& filters);

// " | ", then " |", then "| " become "|".
std::u16string CompactOrBars(std::u16string_view text);
// Index of the first `ch` at or after `start` outside double-quoted sections (each "
// from `start` on toggles a section), or npos.
size_t PosOutsideQuotes(char16_t ch, std::u16string_view text, size_t start = 0);
// Fills the comparison (or keyword) fields of `item` from an unquoted alternative; true
// when the alternative is a complete comparison. Keywords fill their flag and give false.
bool ParseComparison(std::u16string_view term, TFilterItem& item);

// True when some alternative of `filters` is a non-negated =folders keyword.
bool HasFoldersOnlyItem(const TFilters_AND& filters);
