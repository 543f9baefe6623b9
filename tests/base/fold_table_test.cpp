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
  std::vector<char16_t> table(65536);
  for (size_t c = 0; c < table.size(); ++c) table[c] = static_cast<char16_t>(c);
  table[u'q'] = 0;
  table[0] = u'x';
  SetFoldTableBase(table.data());
  const std::u16string shorter = u"a", longer = u"aq";
  EXPECT_LT(CompareNames(shorter.c_str(), longer.c_str()), 0);
  EXPECT_GT(CompareNames(longer.c_str(), shorter.c_str()), 0);
  InitFoldTable();
}
