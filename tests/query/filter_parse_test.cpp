/*
 * Tests for the filter parser and the text helpers around it. Most cases parse a text into a
 * TFilters_AND, write it out with Describe, and compare that string and the whole-path flag that
 * ParseFilter may switch on. In that string each bracket is one AND group, and " | " separates the
 * alternatives inside a group. Other tests check dates and times relative to NowLocal, problem
 * reporting, CompactOrBars, PosOutsideQuotes and FilterHighlightTokens. Every parse is followed by
 * FreeFilters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "base/name_codec.h"
#include "query/filter_highlight.h"
#include "query/filter_parse.h"

namespace {

// One alternative written out: kind of item, its operands and flags.
std::string Describe(const TFilterItem& i) {
  // A set NOTFlag adds "!" in front of whichever kind follows. The checks run in a fixed order and
  // the first flag found decides the kind, so an item carrying several flags shows only the first.
  std::string d = i.NOTFlag ? "!" : "";
  if (i.regex) return d + "regex";
  if (i.foldersonly) return d + "folders";
  if (i.filesonly) return d + "files";
  if (i.dupsonly) return d + "dups";
  // Comparisons are written as "cmp", the sizeoptype number, "op", then the sizeop number; for
  // example ">1G" becomes "cmp1op2=1073741824".
  if (i.sizeop) {
    d += "cmp" + std::to_string(i.sizeoptype) + "op" + std::to_string(i.sizeop);
    if (i.sizeoptype == SOT_DATE) return d + "day" + std::to_string(i.sodate);
    // Date-time items print no value, because their sotime can depend on the current time, which
    // would make the expected strings unstable.
    if (i.sizeoptype == SOT_DATETIME) return d;
    return d + "=" + std::to_string(i.sizebytes);
  }
  // The remaining items are text terms, labelled extension, no-extension, wildcard or plain text.
  // The stored filtertext is printed as bytes, so the expectations show the parser's lowercasing,
  // as in "program files".
  d += (i.fileextension ? "ext:" : i.FilterNoExtension ? "noext:" : i.wildcards ? "wild:" : "text:");
  return d + NameToBytes(i.filtertext);
}

// Groups are joined with no separator. An empty filter gives "", and a group with no alternatives
// gives "[]".
std::string Describe(const TFilters_AND& f) {
  std::string out;
  for (const auto& group : f) {
    out += "[";
    for (size_t k = 0; k < group.size(); ++k) out += (k ? " | " : "") + Describe(group[k]);
    out += "]";
  }
  return out;
}

struct Parsed {
  std::string text;
  bool wholePath;
};

// wholePath is a local copy that ParseFilter may change. Only the description and that flag
// outlive the call, because the filters are freed before returning.
Parsed Parse(const std::u16string& text, bool wholePath = false) {
  TFilters_AND f;
  ParseFilter(text, f, wholePath);
  Parsed p{Describe(f), wholePath};
  FreeFilters(f);
  return p;
}

TEST(ParseFilter, TermsAlternativesAndRewriting) {
  struct Case {
    const char16_t* text;
    bool wholePathIn;
    const char* parsed;
    bool wholePathOut;
  } cases[] = {
      {u"*.mp4 | *.mkv >1G", false, "[ext:*.mp4 | ext:*.mkv][cmp1op2=1073741824]", false},
      {u"\"Program Files\"", false, "[text:program files]", false},
      {u"\"a|b\"", false, "[text:a|b]", false},
      {u"Program Files", false, "[text:program][text:files]", false},
      {u"!*.tmp", false, "[!ext:*.tmp]", false},
      {u"*.", false, "[noext:*.]", false},
      {u"*.*", false, "[wild:*]", false},
      {u"  *.*  ", true, "[wild:*]", true},
      {u"=folders", false, "[folders]", false},
      {u"!=folders", false, "[!folders]", false},
      {u"=Files =DUP", false, "[files][dups]", false},
      {u"A>=4K", false, "[cmp2op3=4096]", false},
      {u">0", false, "[cmp1op2=0]", false},
      {u">1.5G", false, "[cmp1op2=1610612736]", false},
      {u"s<=10kb", false, "[cmp1op5=10240]", false},
      {u"=2.5", false, "[cmp1op1=2]", false},  // halves round to even
      {u"=3.5", false, "[cmp1op1=4]", false},
      {u">1e3", false, "[cmp1op2=1000]", false},
      {u"NAMELEN>100 PATHLEN>=260", false, "[cmp4op2=100][cmp5op3=260]", false},
      {u"DUPCOUNT>2 dupsize>1G", false, "[cmp6op2=2][cmp7op2=1073741824]", false},
      {u">18446744073709551615", false, "[cmp1op2=18446744073709551615]", false},
      {u">16777215T", false, "[cmp1op2=18446742974197923840]", false},
      // Too large for 64 bits, or not a number, date or time: plain text.
      {u">99999999T", false, "[text:>99999999t]", false},
      {u">16777216T", false, "[text:>16777216t]", false},
      {u">18446744073709551616", false, "[text:>18446744073709551616]", false},
      {u">1e400", false, "[text:>1e400]", false},
      {u">-5", false, "[text:>-5]", false},
      {u">", false, "[text:>]", false},
      {u"=K", false, "[text:=k]", false},
      {u"<2024-13-01", false, "[text:<2024-13-01]", false},
      {u"<2024-02-30", false, "[text:<2024-02-30]", false},
      {u"<2024-1", false, "[text:<2024-1]", false},
      {u"<20x4-01-01", false, "[text:<20x4-01-01]", false},
      {u">25:00", false, "[text:>25:00]", false},
      {u">12:30:99", false, "[text:>12:30:99]", false},
      {u">NOWx", false, "[text:>nowx]", false},
      {u"<2020-01-01", false, "[cmp3op4day43831]", false},
      {u"<2020/01/01+1", false, "[cmp3op4day43832]", false},
      {u">NOW-2h", false, "[cmp8op2]", false},
      {u">12:30p", false, "[cmp8op2]", false},
      // Whole-path rewriting, and the switch a delimiter turns on for what follows.
      {u"temp*", true, "[wild:*temp*]", true},
      {u"temp?", true, "[wild:*temp?*]", true},
      {u"temp.*", true, "[wild:*temp.*]", true},
      {u"temp*", false, "[wild:temp*]", false},
      {u"\\Windows\\ temp*", false, "[text:/windows/][wild:*temp*]", true},
      {u"temp* \\Windows\\", false, "[wild:temp*][text:/windows/]", true},
      {u"/home/*/cache/*", false, "[wild:*/home/*/cache/*]", true},
      // Regular expressions, with bars of their own, and invalid ones as text.
      {u"/\\.(jpg|png)$/", false, "[regex]", true},
      {u"/\\.(jpe?g)$/ | *.txt", false, "[regex | ext:*.txt]", true},
      {u"/a|b/|/c/", false, "[regex | regex]", false},
      {u"/\"a b\"/", false, "[regex]", false},
      // The slashes around an expression follow the mode; a delimiter inside sets it.
      {u"/^temp.$/", false, "[regex]", false},
      {u"/^temp.$/", true, "[regex]", true},
      {u"/^temp.$/ \\Windows\\", false, "[regex][text:/windows/]", true},
      {u"/home\\/x/", false, "[regex]", true},
      {u"/[/", false, "[text:/[/]", true},
      {u"/", false, "[text:/]", true},
      // Empty alternatives and terms are dropped; a bar-only term keeps an empty group.
      {u"a||b", false, "[text:a | text:b]", false},
      {u"   ", false, "", false},
      {u"", false, "", false},
      {u"|", false, "[]", false},
      {u"\"unterminated x", false, "[text:unterminated x]", false},
      {u"!\"=folders\"", false, "[!folders]", false},
  };
  // The input text is appended to each failure message so the failing table row can be identified.
  for (const auto& c : cases) {
    const Parsed p = Parse(c.text, c.wholePathIn);
    EXPECT_EQ(p.text, c.parsed) << NameToBytes(c.text);
    EXPECT_EQ(p.wholePath, c.wholePathOut) << NameToBytes(c.text);
  }
}

// Results are compared with NowLocal read after parsing. Date items are whole day numbers, taken
// as the floor of NowLocal, while times are day fractions checked to within one second.
TEST(ParseFilter, DatesAndTimesRelativeToNow) {
  TFilters_AND f;
  bool wp = false;
  ParseFilter(u">=TODAY-7 >NOW-2h <NOW-30 >TODAY+1h =today", f, wp);
  // Five space-separated terms give five AND groups, each holding a single item.
  ASSERT_EQ(f.size(), 5u);
  const int32_t today = static_cast<int32_t>(std::floor(NowLocal()));
  EXPECT_EQ(f[0][0].sodate, today - 7);
  EXPECT_NEAR(f[1][0].sotime, NowLocal() - 2.0 / 24, 1.0 / 86400);
  EXPECT_NEAR(f[2][0].sotime, NowLocal() - 30.0 / 1440, 1.0 / 86400);
  EXPECT_EQ(f[3][0].sizeoptype, SOT_DATETIME);  // a unit after the offset counts from now
  EXPECT_NEAR(f[3][0].sotime, NowLocal() + 1.0 / 24, 1.0 / 86400);
  EXPECT_EQ(f[4][0].sodate, today);
  // The same list is parsed again without freeing, and the five clock times are expected at
  // indices 0 to 4. A time without a suffix reads like an a.m. one: 12:30 gives 0.5/24 of a day,
  // 12:30p gives 12.5/24.
  ParseFilter(u">12:30 >12:30p >1:15p >1:15:30a >11p", f, wp);
  const double expected[] = {0.5 / 24, 12.5 / 24, 13.25 / 24, (1 * 3600 + 15 * 60 + 30) / 86400.0, 23.0 / 24};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(f[i][0].sotime, expected[i], 1e-9) << i;
  FreeFilters(f);
  // FreeFilters is expected to leave the list empty, not just release the items.
  EXPECT_TRUE(f.empty());
}

TEST(ParseFilter, ReportsWhereItFallsBackToText) {
  struct Case {
    const char16_t* text;
    size_t offset;       // in the text as given
    const char* reason;  // a part of it
  } cases[] = {
      {u">10MiB", 0, "\">10MiB\" is not a size, date or time"},
      {u"*.txt >1X", 6, "\">1X\" is not a size, date or time"},
      {u"*.txt|!<2024-13-01", 6, "\"!<2024-13-01\" is not"},
      {u">25:00 >1X", 0, "\">25:00\""},  // the first of several
      {u"=fodlers", 0, "or one of =folders, =files, =dups"},
      {u"NAMELEN=abc", 0, "is not a size, date, time"},
      {u"a>big", 0, "is not a size, date or time"},
      {u"a  |  >1X", 6, "\">1X\""},  // where it was typed, before the bars were compacted
      {u"/[/", 0, "not a regular expression: missing terminating ]"},
      {u"x //", 2, "the regular expression is empty"},
      {u"\"unterminated x", 0, "a quote is not closed"},
      {u"a \"b\" \"c|d", 6, "a quote is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameToBytes(c.text));
    TFilters_AND f;
    bool wp = false;
    std::optional<TFilterProblem> problem;
    // Passing the optional asks ParseFilter to report where it fell back to text. Offsets refer to
    // the text as typed, and the reason is matched as a substring.
    ParseFilter(c.text, f, wp, &problem);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->Offset, c.offset);
    EXPECT_NE(problem->Reason.find(c.reason), std::string::npos) << problem->Reason;
    // Asking changes nothing about the lenient reading.
    EXPECT_EQ(Describe(f), Parse(c.text).text);
    FreeFilters(f);
  }
  // What the language can say is no problem, also where it only looks odd.
  for (const char16_t* text :
       {u"*.mp4 | *.mkv >1G", u"\"Program Files\" \">1X\"", u"=folders !=Files =dups", u"A>=4K NAMELEN>100",
        u">=TODAY-7 >NOW-2h <2020/01/01+1 >12:30p", u"a=b s=x sales>2020", u"/\\.(jpg|png)$/ | /a|b/",
        u"/home/*/cache/* /tmp/(x", u"\\Windows\\", u"", u"|"}) {
    TFilters_AND f;
    bool wp = false;
    // The optional starts out holding a stale problem, so a clean parse must reset it instead of
    // leaving it untouched.
    std::optional<TFilterProblem> problem{TFilterProblem{7, "left from before"}};
    ParseFilter(text, f, wp, &problem);
    EXPECT_FALSE(problem.has_value()) << NameToBytes(text) << ": " << problem->Reason;
    FreeFilters(f);
  }
}

TEST(FilterText, CompactOrBarsAndQuotes) {
  // Spaces on either side of a bar are removed; spaces elsewhere are kept.
  EXPECT_EQ(CompactOrBars(u"a | b |c| d"), u"a|b|c|d");
  EXPECT_EQ(CompactOrBars(u"a  |  b"), u"a|b");
  EXPECT_EQ(CompactOrBars(u"a|b"), u"a|b");
  // Each unit of the result knows where it was; a bar that stays is the bar typed.
  std::vector<size_t> origin;
  EXPECT_EQ(CompactOrBars(u"a  |  b | c|d", &origin), u"a|b|c|d");
  // origin maps each unit of the result to its position in the input. In "a  |  b | c|d", a is at
  // 0, the bars at 3, 8 and 11, and b, c and d at 6, 10 and 12.
  EXPECT_EQ(origin, (std::vector<size_t>{0, 3, 6, 8, 10, 11, 12}));
  // Characters inside quotes are skipped, so the first space found is at 5, right after the
  // closing quote.
  EXPECT_EQ(PosOutsideQuotes(u' ', u"\"a b\" c"), 5u);
  EXPECT_EQ(PosOutsideQuotes(u'|', u"\"a|b\""), std::u16string_view::npos);
  // The third argument is the start position: from 2, "x|y" has no bar left, while "x|y|z" has one
  // at 3.
  EXPECT_EQ(PosOutsideQuotes(u'|', u"x|y", 2), std::u16string_view::npos);
  EXPECT_EQ(PosOutsideQuotes(u'|', u"x|y|z", 2), 3u);
}

// Each expected token is a (start, length) pair. Comparisons with a known field prefix, negated
// terms and regular expressions are marked, but quoted text, plain words and operators separated
// from their value are not. With "Sa>5" only ">5", at offset 2, is marked.
TEST(FilterText, HighlightTokens) {
  struct Case {
    const char16_t* text;
    std::vector<std::pair<size_t, size_t>> tokens;
  } cases[] = {
      {u"*.mp4 >1G", {{6, 3}}},
      {u"A>=4K s<1 a", {{0, 5}, {6, 3}}},
      {u"PATHLEN>=260 dupcount>2", {{0, 12}, {13, 10}}},
      {u"!*.tmp \"a >b\" /x/", {{0, 6}, {14, 3}}},
      {u"> 5 = x", {}},
      {u"Sa>5 BA>1", {{2, 2}, {7, 2}}},
      {u"*.mp4|>1G", {{6, 3}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<size_t, size_t>> got;
    for (const auto& t : FilterHighlightTokens(c.text)) got.emplace_back(t.Start, t.Length);
    EXPECT_EQ(got, c.tokens) << NameToBytes(c.text);
  }
}

}  // namespace
