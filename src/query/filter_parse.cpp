#include "query/filter_parse.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/ascii_case.h"
#include "base/fold_table.h"
#include "base/name_codec.h"
#include "platform/locale_settings.h"

namespace {

using View = std::u16string_view;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool StartsWithNoCase(View s, View prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiUpper(s[i]) != AsciiUpper(prefix[i])) return false;
  return true;
}

bool EqualsNoCase(View s, View word) { return s.size() == word.size() && StartsWithNoCase(s, word); }

// Blanks and control characters, as a trim removes them.
bool IsBlank(char16_t c) { return c <= u' '; }

View Trim(View s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A run of decimal digits as an unsigned value; false when empty, not all digits or too
// large.
bool ParseDigits(View s, uint64_t& value) {
  if (s.empty()) return false;
  value = 0;
  for (char16_t c : s) {
    if (!IsDigit(c)) return false;
    const uint64_t d = static_cast<uint64_t>(c - u'0');
    if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    value = value * 10 + d;
  }
  return true;
}

// An integer with an optional sign, as days of an offset; anything else counts as 0.
int64_t IntOrZero(View s) {
  bool negative = false;
  if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  uint64_t v;
  if (!ParseDigits(s, v) || v > 100'000'000) return 0;
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

// A decimal number >= 0 in the user's notation (its decimal separator, or '.'), with an
// optional exponent, times `multiplier`, rounded to the nearest integer (halves to even).
// False when it is not such a number or the result does not fit 64 bits.
bool ParseSizeNumber(View s, uint64_t multiplier, uint64_t& result) {
  if (!s.empty() && s[0] == u'+') s.remove_prefix(1);
  const std::u16string& sep = UserFormatSettings().DecimalSeparator;
  std::string ascii;  // the number rewritten for from_chars
  bool digits = false, fraction = false;
  size_t i = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i, digits = true) ascii += static_cast<char>(s[i]);
  const size_t intLen = i;
  size_t sepLen = 0;
  if (i < s.size() && s[i] == u'.')
    sepLen = 1;
  else if (!sep.empty() && s.substr(i, sep.size()) == View(sep))
    sepLen = sep.size();
  if (sepLen) {
    i += sepLen;
    ascii += '.';
    for (; i < s.size() && IsDigit(s[i]); ++i, digits = fraction = true) ascii += static_cast<char>(s[i]);
  }
  if (!digits) return false;
  bool exponent = false;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    exponent = true;
    ascii += 'e';
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ascii += static_cast<char>(s[i++]);
    const size_t start = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) ascii += static_cast<char>(s[i]);
    if (i == start) return false;
  }
  if (i != s.size()) return false;

  if (!fraction && !exponent) {  // whole numbers exactly, however large
    uint64_t v;
    if (!ParseDigits(s.substr(0, intLen), v)) return false;
    if (multiplier && v > std::numeric_limits<uint64_t>::max() / multiplier) return false;
    result = v * multiplier;
    return true;
  }
  long double v = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  v = std::nearbyint(v * static_cast<long double>(multiplier));
  if (!(v >= 0) || v >= 18446744073709551616.0L) return false;
  result = static_cast<uint64_t>(v);
  return true;
}

// The offset after NOW or a date: leading digits of `n`, in the unit of the character
// after them (h hours, s seconds, anything else minutes). False when the number overflows.
bool OffsetSeconds(View n, double& seconds) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < n.size() && IsDigit(n[i]); ++i) {
    v = v * 10 + static_cast<uint64_t>(n[i] - u'0');
    if (v > 1'000'000'000'000ull) return false;  // far beyond any file date
  }
  const char16_t unit = i < n.size() ? AsciiUpper(n[i]) : u'M';
  const double per = unit == u'H' ? 3600.0 : unit == u'S' ? 1.0 : 60.0;
  seconds = static_cast<double>(v) * per;
  return true;
}

bool IsOffsetUnit(char16_t c) {
  c = AsciiUpper(c);
  return c == u'H' || c == u'M' || c == u'S';
}

// A signed offset "+n" / "-n" moving `value` (a date-time) by seconds; an empty rest
// leaves it. Anything else after a date or NOW makes the comparison invalid.
bool ApplyTimeOffset(View rest, TDateTime& value) {
  if (rest.empty()) return true;
  if (rest[0] != u'+' && rest[0] != u'-') return false;
  double seconds;
  if (!OffsetSeconds(rest.substr(1), seconds)) return false;
  value += (rest[0] == u'-' ? -seconds : seconds) / kSecondsPerDay;
  return true;
}

// yyyy?mm?dd at the start of `s`: positions 5 and 8 not digits, the rest digits, a real
// date.
bool ParseLeadingDate(View s, int32_t& day) {
  if (s.size() < 10 || IsDigit(s[4]) || IsDigit(s[7])) return false;
  uint64_t y, m, d;
  if (!ParseDigits(s.substr(0, 4), y) || !ParseDigits(s.substr(5, 2), m) ||
      !ParseDigits(s.substr(8, 2), d))
    return false;
  return TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), day);
}

// A time of day: "h", "h:m" or "h:m:s", optionally ended by a (morning) or p (afternoon);
// 12 without p is midnight. Cut at the first + and then the first -.
bool ParseTimeOfDay(View s, TDateTime& value) {
  if (size_t plus = s.find(u'+'); plus != View::npos) s = s.substr(0, plus);
  if (size_t minus = s.find(u'-'); minus != View::npos) s = s.substr(0, minus);
  bool pm = false;
  size_t a = s.find_first_of(u"aA");
  if (a != View::npos) {
    s = s.substr(0, a);
  } else if (size_t p = s.find_first_of(u"pP"); p != View::npos) {
    s = s.substr(0, p);
    pm = true;
  }
  uint64_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const size_t colon = s.find(u':');
    View field = s.substr(0, colon);
    if (i == 0 ? !ParseDigits(field, parts[0]) : !(field.empty() || ParseDigits(field, parts[i])))
      return false;
    if (colon == View::npos) {
      s = {};
      break;
    }
    s.remove_prefix(colon + 1);
    if (i == 2) return false;  // a fourth field
  }
  uint64_t h = parts[0];
  if (pm && h < 12) h += 12;
  else if (!pm && h == 12) h = 0;
  if (h > 23 || parts[1] > 59 || parts[2] > 59) return false;
  value = static_cast<double>(h * 3600 + parts[1] * 60 + parts[2]) / kSecondsPerDay;
  return true;
}

void FoldForMatching(std::u16string& s) {
  FoldString(s);
  // \ and / are one character to the matcher, so a filter finds Windows and Linux paths.
  for (char16_t& c : s)
    if (c == u'\\') c = u'/';
}

// The expression of an alternative that starts with /: without that slash and a final
// one, and without surrounding double quotes. Nil when it does not compile, and for an
// empty expression, which would match every entry.
std::unique_ptr<TRegExpr> CompileSlashed(View s, std::string* error = nullptr) {
  View body = s.substr(1);
  if (!body.empty() && body.back() == u'/') body.remove_suffix(1);
  if (body.size() >= 2 && body.front() == u'"' && body.back() == u'"')
    body = body.substr(1, body.size() - 2);
  if (body.empty()) {
    if (error) *error = "the regular expression is empty";
    return nullptr;
  }
  return TRegExpr::Compile(body, error);
}

bool HasWildcard(View s) { return s.find_first_of(u"*?") != View::npos; }

struct TKindPrefix {
  View Text;
  int32_t Kind;
};

// The comparison prefixes that are whole words, in the order they are tried.
const TKindPrefix* LongKindPrefix(View s) {
  static const TKindPrefix kPrefixes[] = {
      {u"DUPCOUNT", SOT_DUPCOUNT}, {u"DUPSIZE", SOT_DUPSIZE}, {u"NAMELEN", SOT_NAMELEN}, {u"PATHLEN", SOT_PATHLEN}};
  for (const TKindPrefix& p : kPrefixes)
    if (StartsWithNoCase(s, p.Text)) return &p;
  return nullptr;
}

// An unquoted alternative written as a comparison: an operator first or after a word
// prefix (NAMELEN...), or < or > after a single A or S. "a=b" stays a name to look for.
// Returns the operator's character, or 0.
char16_t ComparisonOperator(View s) {
  size_t i = 0;
  bool letter = false;
  if (const TKindPrefix* prefix = LongKindPrefix(s)) {
    i = prefix->Text.size();
  } else if (!s.empty() && (AsciiUpper(s[0]) == u'A' || AsciiUpper(s[0]) == u'S')) {
    i = 1;
    letter = true;
  }
  if (i >= s.size()) return 0;
  if (s[i] == u'<' || s[i] == u'>') return s[i];
  return s[i] == u'=' && !letter ? u'=' : 0;
}

// Notes the first place the parser had to read something as plain text.
struct TProblemNote {
  std::optional<TFilterProblem>* Problem = nullptr;
  void Note(size_t offset, std::string reason) const {
    if (Problem && !*Problem) *Problem = TFilterProblem{offset, std::move(reason)};
  }
};

std::string Quoted(View s) { return "\"" + NameToBytes(s) + "\""; }

// One alternative of a term, through the quoting, negation, comparison and rewriting
// rules; `wholePath` is read and may be turned on. `at` is where it starts in the text.
TFilterItem ParseAlternative(View alt, bool& wholePath, size_t at, const TProblemNote& note) {
  TFilterItem item;
  std::u16string s(alt);
  bool quoted = false;
  if (!s.empty() && s[0] == u'"') {
    s.erase(0, 1);
    if (!s.empty() && s.back() == u'"') s.pop_back();
    quoted = true;
  }
  if (!quoted) {
    if (!s.empty() && s[0] == u'!') {
      item.NOTFlag = true;
      s.erase(0, 1);
      if (!s.empty() && s[0] == u'"') {
        s.erase(0, 1);
        if (!s.empty() && s.back() == u'"') s.pop_back();
      }
    }
    if (ParseComparison(s, item)) return item;
    const char16_t op = ComparisonOperator(s);
    if (op && !item.foldersonly && !item.filesonly && !item.dupsonly)
      note.Note(at, Quoted(alt) + (op == u'=' ? " is not a size, date, time or one of =folders, =files, =dups"
                                              : " is not a size, date or time"));
  }
  item.wildcards = HasWildcard(s);
  // The /.../ form is a regular expression even where the whole-path rewriting below
  // would put a * in front of it (an expression with * or ? would otherwise never be one).
  // A path that merely starts with / (/home/*/cache/*) is rewritten first, as a pattern.
  const bool slashForm = s.size() >= 2 && s.front() == u'/' && s.back() == u'/';
  if (slashForm) {
    std::string error;
    item.regex = CompileSlashed(s, &error);
    if (!item.regex) note.Note(at, "not a regular expression: " + error);
  }
  // A delimiter asks for whole paths, except the two slashes that only mark a regular
  // expression: /^temp.$/ is matched against names unless whole paths are on anyway.
  const View delimited = item.regex ? View(s).substr(1, s.size() - 2) : View(s);
  item.backslash = delimited.find_first_of(u"\\/") != View::npos;
  if (item.backslash) wholePath = true;
  if (!item.regex) {
    if (item.wildcards && wholePath && s[0] != u'*') s.insert(s.begin(), u'*');
    item.fileextension = s.size() > 2 && s[0] == u'*' && s[1] == u'.' &&
                         !HasWildcard(View(s).substr(2));
    item.FilterNoExtension = s == u"*.";
    if (!slashForm && !s.empty() && s[0] == u'/') item.regex = CompileSlashed(s);
    // A whole-path pattern such as temp? should find the name anywhere in the path.
    if (!item.regex && !item.fileextension && item.wildcards && wholePath && s.back() != u'*' &&
        s.find(u'.') == std::u16string::npos)
      s += u'*';
  }
  FoldForMatching(s);
  item.filtertext = std::move(s);
  item.filtertextlength = static_cast<int32_t>(item.filtertext.size());
  return item;
}

}  // namespace

std::u16string CompactOrBars(std::u16string_view text, std::vector<size_t>* origin) {
  std::vector<size_t> map;
  if (origin)
    for (size_t i = 0; i < text.size(); ++i) map.push_back(i);
  // One pass; the bar that stays is the bar of `from`, so it keeps its origin.
  auto replaceAll = [origin, &map](const std::u16string& s, View from) {
    const size_t bar = from.find(u'|');
    std::u16string out;
    std::vector<size_t> outMap;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::u16string::npos; pos = hit + from.size()) {
      out.append(s, pos, hit - pos) += u'|';
      if (origin) {
        outMap.insert(outMap.end(), map.begin() + static_cast<ptrdiff_t>(pos), map.begin() + static_cast<ptrdiff_t>(hit));
        outMap.push_back(map[hit + bar]);
      }
    }
    out.append(s, pos, std::u16string::npos);
    if (origin) {
      outMap.insert(outMap.end(), map.begin() + static_cast<ptrdiff_t>(pos), map.end());
      map = std::move(outMap);
    }
    return out;
  };
  std::u16string out = replaceAll(replaceAll(replaceAll(std::u16string(text), u" | "), u" |"), u"| ");
  if (origin) *origin = std::move(map);
  return out;
}

size_t PosOutsideQuotes(char16_t ch, std::u16string_view text, size_t start) {
  bool inQuotes = false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == u'"')
      inQuotes = !inQuotes;
    else if (text[i] == ch && !inQuotes)
      return i;
  }
  return View::npos;
}

bool ParseComparison(std::u16string_view term, TFilterItem& item) {
  View s = term;
  int32_t kind = SOT_SIZE;
  const TKindPrefix* prefix = LongKindPrefix(s);
  if (prefix) {
    s.remove_prefix(prefix->Text.size());
    kind = prefix->Kind;
  } else if (!s.empty()) {
    if (AsciiUpper(s[0]) == u'A') {
      kind = SOT_ALLOC;
      s.remove_prefix(1);
    } else if (AsciiUpper(s[0]) == u'S') {
      s.remove_prefix(1);
    }
  }

  static const struct {
    const char16_t* text;
    int32_t op;
  } kOperators[] = {{u"=", SO_EQ}, {u">=", SO_GE}, {u"<=", SO_LE}, {u">", SO_GT}, {u"<", SO_LT}};
  int32_t op = SO_NONE;
  for (const auto& o : kOperators)
    if (s.substr(0, std::char_traits<char16_t>::length(o.text)) == View(o.text)) {
      s.remove_prefix(std::char_traits<char16_t>::length(o.text));
      op = o.op;
      break;
    }
  if (op == SO_NONE) return false;

  if (op == SO_EQ) {
    // Keywords decide the match through their flag; the alternative stays text otherwise.
    if (EqualsNoCase(s, u"folder") || EqualsNoCase(s, u"folders")) {
      item.foldersonly = true;
      return false;
    }
    if (EqualsNoCase(s, u"file") || EqualsNoCase(s, u"files")) {
      item.filesonly = true;
      return false;
    }
    if (EqualsNoCase(s, u"dup") || EqualsNoCase(s, u"dups")) {
      item.dupsonly = true;
      return false;
    }
  }

  const View copy = s;
  if (!s.empty() && (s.back() == u'B' || s.back() == u'b')) s.remove_suffix(1);
  uint64_t multiplier = 1;
  if (!s.empty()) {
    switch (AsciiUpper(s.back())) {
      case u'K': multiplier = 1ull << 10; break;
      case u'M': multiplier = 1ull << 20; break;
      case u'G': multiplier = 1ull << 30; break;
      case u'T': multiplier = 1ull << 40; break;
      default: break;
    }
    if (multiplier != 1) s.remove_suffix(1);
  }
  uint64_t number;
  if (ParseSizeNumber(s, multiplier, number)) {
    item.sizebytes = number;
    item.sizeop = op;
    item.sizeoptype = kind;
    return true;
  }

  // Dates: TODAY or yyyy-mm-dd, then an optional offset in days or, with a unit of h, m
  // or s at its end, an offset from now.
  s = copy;
  int32_t day = 0;
  bool haveDate = false;
  if (StartsWithNoCase(s, u"TODAY")) {
    day = static_cast<int32_t>(std::floor(NowLocal()));
    s.remove_prefix(5);
    haveDate = true;
  } else if (ParseLeadingDate(s, day)) {
    s.remove_prefix(10);
    haveDate = true;
  }
  if (haveDate) {
    if (s.empty()) {
      item.sodate = day;
      item.sizeoptype = SOT_DATE;
      item.sizeop = op;
      return true;
    }
    if (s[0] != u'+' && s[0] != u'-') return false;
    if (IsOffsetUnit(s.back())) {
      TDateTime when = NowLocal();
      if (!ApplyTimeOffset(s, when)) return false;
      item.sotime = when;
      item.sizeoptype = SOT_DATETIME;
      item.sizeop = op;
      return true;
    }
    const int64_t shifted = static_cast<int64_t>(day) + IntOrZero(s);
    if (shifted < -693593 || shifted > 2958465) return false;  // outside the years 1-9999
    item.sodate = static_cast<int32_t>(shifted);
    item.sizeoptype = SOT_DATE;
    item.sizeop = op;
    return true;
  }

  // Date-times: NOW with an optional offset, or a time of day.
  s = copy;
  TDateTime when = 0;
  if (StartsWithNoCase(s, u"NOW")) {
    when = NowLocal();
    if (!ApplyTimeOffset(s.substr(3), when)) return false;
  } else if (!ParseTimeOfDay(s, when)) {
    return false;
  }
  if (!(when > 0)) return false;
  item.sotime = when;
  item.sizeoptype = SOT_DATETIME;
  item.sizeop = op;
  return true;
}

void FreeFilters(TFilters_AND& filters) {
  for (TFilters_OR& group : filters)
    for (TFilterItem& item : group) item.regex.reset();
  filters.clear();
}

void ParseFilter(std::u16string_view text, TFilters_AND& filters, bool& wholePath,
                 std::optional<TFilterProblem>* problem) {
  FreeFilters(filters);
  if (problem) problem->reset();
  const TProblemNote note{problem};
  std::vector<size_t> origin;
  const std::u16string compact = CompactOrBars(text, problem ? &origin : nullptr);
  const View all = compact;
  if (problem) {
    // An open quote swallows the rest of the text, spaces and bars included.
    size_t open = View::npos;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == u'"') open = open == View::npos ? i : View::npos;
    if (open != View::npos) note.Note(open, "a quote is not closed");
  }
  // A regular expression /.../ may hold bars of its own ((jpg|png)), so an alternative
  // that starts with / runs to the next "/|" or, when its term ends with /, to the end of
  // the term. The next "/|" is looked up once and reused until it is passed, so that no
  // input makes parsing quadratic.
  size_t slashBar = all.find(u"/|");
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t space = PosOutsideQuotes(u' ', all, pos);
    const size_t termEnd = space == View::npos ? all.size() : space;
    View term = Trim(all.substr(pos, termEnd - pos));
    size_t at = pos + static_cast<size_t>(term.data() - (all.data() + pos));  // where term starts
    pos = termEnd + 1;
    if (term == u"*.*") term = u"*";
    if (term.empty()) continue;

    TFilters_OR group;
    while (true) {
      while (!term.empty() && term.front() == u' ') term.remove_prefix(1), ++at;
      if (term.empty()) break;
      size_t bar = View::npos;
      bool found = false;
      if (term.size() >= 2 && term[0] == u'/') {
        if (slashBar != View::npos && slashBar < at + 1) slashBar = all.find(u"/|", at + 1);
        if (slashBar != View::npos && slashBar + 1 < at + term.size()) {
          bar = slashBar + 1 - at;
          found = true;
        } else if (term.back() == u'/') {
          found = true;  // the whole rest of the term
        }
      }
      if (!found) bar = PosOutsideQuotes(u'|', term);
      const View alt = term.substr(0, bar);
      const size_t consumed = bar == View::npos ? term.size() : bar + 1;
      term.remove_prefix(consumed);
      at += consumed;
      if (alt.empty()) continue;
      group.push_back(ParseAlternative(alt, wholePath, at - consumed, note));
    }
    filters.push_back(std::move(group));
  }
  // Offsets were taken in the compacted text; the caller knows the text it gave.
  if (problem && *problem) (*problem)->Offset = origin[(*problem)->Offset];
}

bool HasFoldersOnlyItem(const TFilters_AND& filters) {
  for (const TFilters_OR& group : filters)
    for (const TFilterItem& item : group)
      if (item.foldersonly && !item.NOTFlag) return true;
  return false;
}
