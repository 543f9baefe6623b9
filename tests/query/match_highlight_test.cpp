#include <gtest/gtest.h>

#include "base/fold_table.h"
#include "base/name_codec.h"
#include "query/filter_parse.h"
#include "query/match_highlight.h"

namespace {
// The marked parts of `text` for the search `search`, as "[...]" around each.
std::string Marked(std::u16string search, std::u16string_view text) {
  FoldString(search);
  TFilters_AND filters;
  bool wholePath = false;
  ParseFilter(search, filters, wholePath);
  std::u16string out;
  size_t at = 0;
  for (const TMatchSpan& s : HighlightMatches(text, filters, HighlightTerms(filters))) {
    out += text.substr(at, s.Start - at);
    out += u"[" + std::u16string(text.substr(s.Start, s.Length)) + u"]";
    at = s.Start + s.Length;
  }
  out += text.substr(at);
  FreeFilters(filters);
  return NameToBytes(out);
}
}  // namespace

TEST(MatchHighlight, MarksWhatTheSearchMatches) {
  const struct {
    std::u16string search, text;
    std::string marked;
  } cases[] = {
      {u"*.mp3", u"Song.MP3", "Song[.MP3]"},
      {u"so*.mp3", u"Song.mp3", "[So]ng[.mp3]"},
      {u"a?c", u"abc.txt", "abc.txt"},  // a pattern with "?" marks nothing
      {u"note", u"Notes and notes", "[Note]s and [note]s"},
      {u"/n[0-9]+/", u"file n12 n34", "file [n12] n34"},  // the first match only
      {u"!old", u"old.txt", "old.txt"},  // what is excluded is not marked
      {u">10K", u"big.bin", "big.bin"},
      {u"docs\\a", u"/home/docs/a.txt", "/home/[docs/a].txt"},  // either delimiter
      {u"ab abc", u"xabcx", "x[abc]x"},  // overlapping marks become one
      {u"\u0645\u0644", u"\u0645\u0644\u0641", "\xd9\x85\xd9\x84\xd9\x81"},  // never inside Arabic script
  };
  for (const auto& c : cases) EXPECT_EQ(Marked(c.search, c.text), c.marked) << NameToBytes(c.search);
}
