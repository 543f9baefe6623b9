#include <gtest/gtest.h>

#include <algorithm>

#include "base/name_codec.h"
#include "query/duplicates.h"
#include "support/store_builder.h"

namespace {

std::string Name(const TMFT_RECORD* r) { return NameToBytes(std::u16string_view(r->Filename, NameLength(*r))); }

struct TStores {
  TStoreBuilder& Add(const std::u16string& root) {
    builders.push_back(std::make_unique<TStoreBuilder>(root));
    return *builders.back();
  }
  TNTFS_FILES_ARRAY& Finish() {
    int index = 0;
    for (auto& b : builders) {
      b->Totals();
      TNTFS_FILES::SetNameSortIndex(b->root, index);
      m.push_back(std::move(b->store));
    }
    builders.clear();
    return m;
  }
  void Locate(TDupMode mode) {
    TDuplicateSearch search(m, order, mode);
    while (!search.Step(3)) {
    }
    EXPECT_EQ(search.Percent(), 100);
  }
  // Every group as its members' names, each group in member order.
  std::vector<std::vector<std::string>> Groups() const {
    std::vector<std::vector<std::string>> out;
    std::vector<PDUPFILES> seen;
    for (const auto& store : m) {
      if (!store) continue;
      for (PMFT_RECORD r : store->FFileList) {
        if (!r || !r->DupFiles() || std::count(seen.begin(), seen.end(), r->DupFiles())) continue;
        seen.push_back(r->DupFiles());
        EXPECT_EQ(r->DupFiles()->dupcount + 1, static_cast<int>(r->DupFiles()->dupfiles.size()));
        std::vector<std::string> names;
        for (PMFT_RECORD member : r->DupFiles()->dupfiles) {
          EXPECT_EQ(member->DupFiles(), r->DupFiles());
          names.push_back(Name(member));
        }
        out.push_back(names);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::unique_ptr<TStoreBuilder>> builders;
  TNTFS_FILES_ARRAY m;
  TStoreListOrder order;
};

}  // namespace

TEST(Duplicates, NormalizedNames) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Report - Copy.docx", u"report.docx"},
      {u"report (2).docx", u"report.docx"},
      {u"REPORT - copy (3).docx", u"report.docx"},
      {u"report (2) - copy.docx", u"report (2).docx"},
      {u"photo (0).jpg", u"photo (0).jpg"},
      {u"photo (a).jpg", u"photo (a).jpg"},
      {u"a (1) (x).txt", u"a (1) (x).txt"},  // only a number at the very end counts
      {u"x (12)", u"x"},
      {u"(1)", u"(1)"},
      {u"Budget copy.xlsx", u"budget copy.xlsx"},
      {u".gitignore", u".gitignore"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(NameToBytes(NormalizeDupName(name)), NameToBytes(expected)) << NameToBytes(name);
}

TEST(Duplicates, GroupsAcrossSourcesWithCopyMarkersAndFolders) {
  TStores t;
  TStoreBuilder& c = t.Add(u"/c");
  PMFT_RECORD docs = c.Folder(c.root, u"Docs");
  c.File(docs, u"budget.xlsx", 100, 4096);
  c.File(c.root, u"Budget - Copy.xlsx", 100, 4096);
  c.File(c.root, u"a.txt", 100, 4096);
  c.File(c.root, u"empty", 0, 0);
  c.File(docs, u"empty", 0, 0);  // empty files never form a group
  PMFT_RECORD p1 = c.Folder(c.root, u"Photos");
  c.File(p1, u"x.jpg", 50, 4096);
  t.Add(u"/failed");  // replaced below by an empty slot
  TStoreBuilder& d = t.Add(u"/d");
  d.File(d.root, u"a.txt", 100, 4096);
  d.File(d.root, u"a (2).txt", 100, 4096);
  d.File(d.root, u"a.txt.bak", 100, 4096);
  d.File(d.root, u"big (1).txt", 101, 4096);  // another size
  PMFT_RECORD p2 = d.Folder(d.root, u"Photos");
  d.File(p2, u"y.jpg", 50, 4096);  // same total and counts as the other Photos
  t.Finish();
  t.m[1].reset();
  t.Locate(DUP_NAME_SIZE);
  EXPECT_EQ(t.Groups(), (std::vector<std::vector<std::string>>{
                            {"Budget - Copy.xlsx", "budget.xlsx"}, {"Photos", "Photos"}, {"a (2).txt", "a.txt", "a.txt"}}));
  EXPECT_EQ(FirstStore(t.m)->DuplicatesLocatedMethod, DUP_NAME_SIZE);
  EXPECT_FALSE(DuplicatesNeedLocating(t.m, DUP_NAME_SIZE));
  EXPECT_TRUE(DuplicatesNeedLocating(t.m, DUP_NAME_SIZE_DATE));
  EXPECT_FALSE(DuplicatesNeedLocating(t.m, DUP_NONE));
}

TEST(Duplicates, DatesCountInModeTwoOnlyAndAChainWithinTheToleranceSortsSafely) {
  TStores t;
  TStoreBuilder& s = t.Add(u"/s");
  const double twoSeconds = 2.0 / 86400;
  s.File(s.root, u"same.bin", 100, 0, 45000);
  PMFT_RECORD f = s.Folder(s.root, u"f");
  s.File(f, u"same.bin", 100, 0, 45000 + twoSeconds);
  // A chain of times, each within the tolerance of the next but the ends far apart:
  // a tolerance inside the sort's comparison would make the order undefined.
  for (int i = 0; i < 200; ++i) {
    PMFT_RECORD g = s.Folder(s.root, u"g" + std::u16string(1, char16_t(u'0' + i % 10)) + std::u16string(1, char16_t(u'a' + i / 10)));
    s.File(g, u"chain.bin", 7, 0, 40000 + i * kDupDateTolerance * 0.6);
  }
  t.Finish();
  t.Locate(DUP_NAME_SIZE);
  auto groups = t.Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].size(), 200u);
  EXPECT_EQ(groups[1], (std::vector<std::string>{"same.bin", "same.bin"}));

  t.Locate(DUP_NAME_SIZE_DATE);
  groups = t.Groups();
  // Two seconds apart: no group. The chain splits into runs each within the tolerance
  // of the record that opened it, and every record is in at most one group.
  size_t inGroups = 0;
  for (const auto& g : groups) {
    EXPECT_EQ(g.front(), "chain.bin");
    EXPECT_LE(g.size(), 2u);
    inGroups += g.size();
  }
  EXPECT_GE(inGroups, 100u);
  // Back to mode 1: every old group is released as its members are met again.
  t.Locate(DUP_NAME_SIZE);
  EXPECT_EQ(t.Groups().size(), 2u);
}

TEST(Duplicates, HardLinkNamesAreDuplicatesByNameAndSize) {
  // A second name of a hard-linked file carries the same figures; the search does not
  // look at contents, so both names form a group (content verification tells them apart).
  TStores t;
  TStoreBuilder& s = t.Add(u"/s");
  s.File(s.root, u"link.dat", 300, 4096);
  PMFT_RECORD f = s.Folder(s.root, u"f");
  PMFT_RECORD second = s.File(f, u"link.dat", 300, 4096);
  second->DoNotCountFlag = true;
  t.Finish();
  t.Locate(DUP_NAME_SIZE);
  EXPECT_EQ(t.Groups(), (std::vector<std::vector<std::string>>{{"link.dat", "link.dat"}}));
}
