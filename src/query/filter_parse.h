// The filter language: turning a filter text into a TFilters_AND.
//
// Terms separated by spaces are ANDed; alternatives within a term, separated by |, are
// ORed. An alternative is quoted text, !negated, a comparison (size, allocated size,
// date, date-time, name or path length, duplicate figures), a keyword (=folders,
// =files, =dups), /a regular expression/, a wildcard pattern or plain text. Texts match
// without regard to case and the folded accents, and \ and / count as the same
// character, so one filter serves Windows paths and Linux paths alike. Parsing never
// fails: anything that is not a valid comparison or expression is matched as text.
// A caller that would rather refuse such a text (the command line, where nobody sees
// the filter box) asks for the first place the parser had to fall back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/filter_types.h"

// Where a filter text says something it cannot mean: a quote left open, a comparison
// whose value is no size, date or time (">10MiB", "=fodlers"), a /regular expression/
// that does not compile. Such an alternative is matched as plain text, which finds
// nothing the writer wanted.
struct TFilterProblem {
  size_t Offset = 0;   // in the text given to ParseFilter (UTF-16 units)
  std::string Reason;  // one phrase, UTF-8
};

// Frees and rebuilds `filters` from `text`. `wholePath` is the caller's whole-path
// switch; it is turned on by any alternative that contains \ or /, and later alternatives
// are rewritten for whole-path matching once it is on. `problem`, when given, receives
// the first fallback to plain text (and stays empty when there is none).
void ParseFilter(std::u16string_view text, TFilters_AND& filters, bool& wholePath,
                 std::optional<TFilterProblem>* problem = nullptr);
void FreeFilters(TFilters_AND& filters);

// " | ", then " |", then "| " become "|". `origin`, when given, receives for every unit
// of the result the index of the unit of `text` it came from.
std::u16string CompactOrBars(std::u16string_view text, std::vector<size_t>* origin = nullptr);
// Index of the first `ch` at or after `start` outside double-quoted sections (each "
// from `start` on toggles a section), or npos.
size_t PosOutsideQuotes(char16_t ch, std::u16string_view text, size_t start = 0);
// Fills the comparison (or keyword) fields of `item` from an unquoted alternative; true
// when the alternative is a complete comparison. Keywords fill their flag and give false.
bool ParseComparison(std::u16string_view term, TFilterItem& item);

// True when some alternative of `filters` is a non-negated =folders keyword.
bool HasFoldersOnlyItem(const TFilters_AND& filters);
