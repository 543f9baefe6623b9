/*
 * Checks CompareNames: names compare equal after case folding and folding of the accented letters
 * tested here, ß is not expanded to SS, a length difference is unequal, and a null name sorts
 * before any other.
 */
#include "engine/fold_table.h"

#include <gtest/gtest.h>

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
  // Two null names are equal, and a null name orders before any real one.
  EXPECT_EQ(CompareNames(nullptr, nullptr), 0);
  EXPECT_LT(CompareNames(nullptr, u"a"), 0);
  EXPECT_GT(CompareNames(u"a", nullptr), 0);
}
