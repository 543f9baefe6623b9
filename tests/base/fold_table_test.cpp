#include "base/fold_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FoldTable, FoldsCaseAndListedAccents) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  } cases[] = {
      {u"É", u"e", true},   {u"é", u"E", true},      {u"ä", u"a", true},
      {u"ý", u"Y", true},   {u"Straße", u"STRASSE", false},
      {u"Привет", u"ПРИВЕТ", true},  // upper-casing beyond Latin-1
      {u"abc", u"abd", false}, {u"ab", u"abc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareNames(c.a, c.b) == 0, c.equal) << std::u16string(c.a).size();
}

TEST(FoldTable, NilNamesSortFirst) {
  EXPECT_EQ(CompareNames(nullptr, nullptr), 0);
  EXPECT_LT(CompareNames(nullptr, u"a"), 0);
  EXPECT_GT(CompareNames(u"a", nullptr), 0);
}

// A volume's own table comes from the volume: one that folds a letter to 0 must not
// make two names of different lengths compare equal, nor a comparison run past a name.
TEST(FoldTable, TableFoldingALetterToZeroStillEndsAtTheShorterName) {
  std::vector<char16_t> base(65536);
  for (size_t c = 0; c < base.size(); ++c) base[c] = static_cast<char16_t>(c);
  base[u'q'] = 0;
  base[0] = u'x';
  const TFoldTable table(base.data());
  const std::u16string shorter = u"a", longer = u"aq";
  EXPECT_LT(table.CompareNames(shorter.c_str(), longer.c_str()), 0);
  EXPECT_GT(table.CompareNames(longer.c_str(), shorter.c_str()), 0);
}

namespace {
// A volume's upper-casing: the identity but for ASCII and the letters given.
std::vector<char16_t> UpcaseWith(std::initializer_list<std::pair<char16_t, char16_t>> extra) {
  std::vector<char16_t> base(65536);
  for (size_t c = 0; c < base.size(); ++c) base[c] = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
  for (auto [from, to] : extra) base[from] = to;
  return base;
}
}  // namespace

// Each volume's table folds its own way and leaves the process-wide one alone; volumes
// with the same upper-casing share one table object instead of 128 KiB each.
TEST(FoldTable, VolumeTablesAreSharedByContentAndLeaveTheProcessTableAlone) {
  const char16_t ya = u'я', YA = u'Я';
  ASSERT_EQ(FoldChar(ya), FoldChar(YA));
  std::vector<char16_t> process(65536);
  for (size_t c = 0; c < process.size(); ++c) process[c] = FoldChar(static_cast<char16_t>(c));

  const auto plain = UpcaseWith({}), cyrillic = UpcaseWith({{ya, YA}});
  PFoldTable a = SharedFoldTable(plain.data());
  PFoldTable b = SharedFoldTable(cyrillic.data());
  PFoldTable a2 = SharedFoldTable(plain.data());
  EXPECT_EQ(a.get(), a2.get());
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a->Fold(ya), a->Fold(YA));
  EXPECT_EQ(b->Fold(ya), b->Fold(YA));
  // The adjustments hold in every table.
  for (const PFoldTable& t : {a, b}) {
    EXPECT_EQ(t->Fold(u'É'), u'e');
    EXPECT_EQ(t->Fold(u'Q'), u'q');
    EXPECT_NE(t->CompareNames(u"Straße", u"STRASSE"), 0);
  }
  for (size_t c = 0; c < process.size(); ++c) ASSERT_EQ(FoldChar(static_cast<char16_t>(c)), process[c]) << c;
}

// Sorts compare names by their keys and go back to the names only where the keys are
// equal: a key must order as CompareNames wherever two keys differ, and may be equal
// only for names whose first eight folded units are.
TEST(FoldTable, NameKeysOrderAsTheNamesDo) {
  const char16_t* names[] = {nullptr,     u"",          u"a",        u"A",          u"ab",       u"abc",
                             u"abcd",     u"abcde",     u"abcdefgh", u"abcdefghi",  u"ABCDEFGHj", u"abcdefgz",
                             u"é",        u"e",         u"f",        u"résumé",     u"resume_",  u"\uFFFF",
                             u"zzzzzzzz", u"zzzzzzzzz", u"Straße",   u"strasse"};
  const TFoldTable& fold = ProcessFoldTable();
  auto head = [&](const char16_t* name) {
    std::u16string s = name ? std::u16string(name).substr(0, 8) : std::u16string();
    fold.FoldString(s);
    return s;
  };
  for (const char16_t* a : names)
    for (const char16_t* b : names) {
      const TNameSortKey ka = fold.NameKey(a), kb = fold.NameKey(b);
      const int c = fold.CompareNames(a, b);
      SCOPED_TRACE(testing::Message() << (a ? std::u16string(a).size() : 99) << " " << (b ? std::u16string(b).size() : 99));
      if (ka != kb)
        EXPECT_EQ(ka < kb, c < 0);
      else
        EXPECT_EQ(head(a), head(b));
    }
}
