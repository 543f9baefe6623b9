#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/fold_table.h"
#include "engine/store/record_compare.h"
#include "support/store_builder.h"

TEST(Store, LookupOutsideOrNeverAddedOrRemovedIsNotFound) {
  TStoreBuilder b;
  PMFT_RECORD f = b.File(b.root, u"a", 1);
  TNTFS_FILES& s = *b.store;
  EXPECT_EQ(s.SearchFileRec(f->RecNo), 1);
  EXPECT_EQ(s.SearchFileRec(1u << 30), -1);  // beyond the index array
  EXPECT_EQ(s.SearchFileRec(7), -1);         // never added
  EXPECT_EQ(s.DirEntry(f->RecNo), nullptr);  // a file is not a folder
  s.FFileList[1] = nullptr;                  // removed: the index still points at the slot
  EXPECT_EQ(s.FileEntry(f->RecNo), nullptr);
}

TEST(Store, SecondRecordWithSameNumberIsListedButNotIndexed) {
  TStoreBuilder b;
  PMFT_RECORD first = b.File(b.root, u"first", 10);
  PMFT_RECORD second = b.store->NewRecord();
  second->RecNo = first->RecNo;
  second->ParentMFTRec = b.root;
  second->FileRecFlags = FRF_IN_USE;
  second->FileSize = 5;
  EXPECT_FALSE(b.store->AddToFileList(second));
  EXPECT_EQ(b.store->FileEntry(first->RecNo), first);
  b.Totals();
  EXPECT_EQ(b.root->SubFoldersTotSize(), 15u);
  EXPECT_EQ(b.root->ThisFolderNumFiles(), 2);
}

TEST(Store, FullPathsUseTheStoreDelimiter) {
  struct Case {
    std::u16string root;
    char16_t delimiter;
    std::u16string rootPath, childPath;
  } cases[] = {
      {u"C:", u'\\', u"C:\\", u"C:\\sub\\x"},
      {u"D:\\Data", u'\\', u"D:\\Data", u"D:\\Data\\sub\\x"},
      {u"/mnt/win", u'/', u"/mnt/win", u"/mnt/win/sub/x"},
      {u"/", u'/', u"/", u"/sub/x"},
  };
  for (const Case& c : cases) {
    TStoreBuilder b(c.root, c.delimiter);
    PMFT_RECORD sub = b.Folder(b.root, u"sub");
    PMFT_RECORD x = b.File(sub, u"x", 1);
    EXPECT_EQ(b.store->GetFullPath(b.root), c.rootPath);
    EXPECT_EQ(b.store->GetFullPath(x), c.childPath);
    std::u16string withSlash = c.childPath.substr(0, c.childPath.size() - 1);
    EXPECT_EQ(b.store->BuildPath(sub, false, true), withSlash);
    EXPECT_EQ(b.store->BuildPath(x, true, false), withSlash);
  }
}

TEST(Store, RootPathLongerThanNameLengthFieldIsKept) {
  std::u16string longRoot = u"/" + std::u16string(400, u'r');
  TStoreBuilder b(longRoot);
  PMFT_RECORD x = b.File(b.root, u"x", 1);
  EXPECT_EQ(b.root->FilenameLen, 255);
  EXPECT_EQ(NameLength(*b.root), 401u);
  EXPECT_EQ(b.store->GetFullPath(x), longRoot + u"/x");
}

TEST(Store, NameSortIndexRunsOnAcrossStores) {
  TStoreBuilder a(u"/a"), b(u"/b");
  a.File(a.root, u"zeta", 1);
  PMFT_RECORD alpha = a.File(a.root, u"Alpha", 1);
  PMFT_RECORD eacute = a.File(a.root, u"épsilon", 1);
  b.File(b.root, u"x", 1);
  a.Totals();
  b.Totals();
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(a.root, index);
  TNTFS_FILES::SetNameSortIndex(b.root, index);
  EXPECT_EQ(a.root->SortNameIndex, 1);
  EXPECT_EQ(alpha->SortNameIndex, 2);
  EXPECT_EQ(eacute->SortNameIndex, 3);  // é folds to e: between Alpha and zeta
  EXPECT_EQ(b.root->SortNameIndex, 5);
  EXPECT_EQ(index, 7);
}

// A volume store numbers its entries through its own volume's table: on a volume whose
// upper-casing leaves я alone, "Яb" sorts before "яa" (Я is the lower code unit).
TEST(Store, NameSortIndexComparesThroughTheTableItIsGiven) {
  std::vector<char16_t> identity(65536);
  for (size_t c = 0; c < identity.size(); ++c) identity[c] = static_cast<char16_t>(c);
  const TFoldTable volume(identity.data());
  struct Case {
    const TFoldTable* table;
    bool lowerFirst;
  } cases[] = {{&ProcessFoldTable(), true}, {&volume, false}};
  for (const Case& c : cases) {
    TStoreBuilder b;
    PMFT_RECORD lower = b.File(b.root, u"яa", 1);
    PMFT_RECORD upper = b.File(b.root, u"Яb", 1);
    b.Totals();
    int index = 1;
    TNTFS_FILES::SetNameSortIndex(b.root, index, *c.table);
    EXPECT_EQ(lower->SortNameIndex < upper->SortNameIndex, c.lowerFirst);
  }
}

TEST(Store, NameSortIndexSurvivesVeryDeepTrees) {
  TStoreBuilder b;
  PMFT_RECORD p = b.root;
  for (int i = 0; i < 20000; ++i) p = b.Folder(p, u"d");
  b.Totals();
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(b.root, index);
  EXPECT_EQ(p->SortNameIndex, 20001);
  EXPECT_EQ(b.root->SubFoldersNumDirs(), 20000);
}

// Large enough that the siblings are sorted on several threads: every folder's children
// must come out in name order and be numbered in one pre-order walk, whatever the order
// they were added in (some folders already sorted, as a walk delivers them).
TEST(Store, NameSortIndexOfALargeTreeIsAPreOrderWalkByName) {
  TStoreBuilder b;
  std::vector<PMFT_RECORD> folders{b.root};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 80000; ++i) {
    PMFT_RECORD parent = folders[next() % folders.size()];
    std::u16string name = u"n" + std::u16string(1, char16_t(u'a' + next() % 26)) +
                          std::u16string(1, char16_t(u'A' + next() % 26)) + char16_t(u'0' + i % 10);
    if (i % 20 == 0) folders.push_back(b.Folder(parent, name));
    else b.File(parent, name, 1);
  }
  PMFT_RECORD sortedAlready = b.Folder(b.root, u"sorted");
  for (char16_t c = u'a'; c <= u'z'; ++c) b.File(sortedAlready, std::u16string(1, c), 1);
  b.Totals();
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(b.root, index);
  EXPECT_EQ(index, static_cast<int>(b.store->FFileList.size()) + 1);
  // Check each folder against its own subtree: the first child follows the folder, each
  // further child follows the whole subtree of the one before.
  std::vector<std::pair<PMFT_RECORD, int>> stack{{b.root, 0}};
  int expected = 1;
  while (!stack.empty()) {
    auto [r, depth] = stack.back();
    stack.pop_back();
    ASSERT_EQ(r->SortNameIndex, expected++) << depth;
    for (uint32_t i = 1; i < r->Children().size(); ++i)
      ASSERT_LT(CompareNames(r->Children()[i - 1]->Filename, r->Children()[i]->Filename), 1);
    for (uint32_t i = r->Children().size(); i-- > 0;) stack.emplace_back(r->Children()[i], depth + 1);
  }
}

TEST(SortOrders, TiesEndInNameIndexAndNilSortsLast) {
  TStoreBuilder b;
  PMFT_RECORD big = b.File(b.root, u"big", 100, 4096, 2.0);
  PMFT_RECORD small1 = b.File(b.root, u"s1", 10, 0, 1.0);
  PMFT_RECORD small2 = b.File(b.root, u"s2", 10, 0, 1.0);
  b.Totals();
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(b.root, index);
  for (TRecordCompare cmp : {CompareBySize, CompareByAllocated, CompareByModified, CompareByName,
                             CompareByAttributes, CompareForDuplicates, CompareByNameIndex}) {
    std::vector<PMFT_RECORD> v{nullptr, small2, small1, big};
    std::sort(v.begin(), v.end(), TRecordLess{cmp});
    EXPECT_EQ(v.back(), nullptr);
    EXPECT_LT(std::find(v.begin(), v.end(), small1), std::find(v.begin(), v.end(), small2));
  }
  EXPECT_LT(CompareBySize(big, small1), 0);
  EXPECT_LT(CompareByModified(big, small1), 0);
}

TEST(SortOrders, DuplicateOrdersPutGroupsFirst) {
  TStoreBuilder b;
  PMFT_RECORD lone = b.File(b.root, u"lone", 1000);
  PMFT_RECORD a = b.File(b.root, u"a", 10);
  PMFT_RECORD c = b.File(b.root, u"c", 300);
  b.Totals();
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(b.root, index);
  TDUPFILES three{3, {}}, two{2, {}};
  a->SetDupFiles(&three);  // waste 30
  c->SetDupFiles(&two);    // waste 600
  EXPECT_LT(CompareByDupCount(a, c), 0);
  EXPECT_GT(CompareByDupWaste(a, c), 0);
  EXPECT_GT(CompareByDupCount(lone, a), 0);
  EXPECT_LT(CompareByDupWaste(c, lone), 0);
  a->SetDupFiles(nullptr);
  c->SetDupFiles(nullptr);
}

TEST(Store, ReleasingAGroupMemberTakesItOutOfTheOthersList) {
  TStoreBuilder b;
  PMFT_RECORD x = b.File(b.root, u"x", 1);
  PMFT_RECORD y = b.File(b.root, u"y", 1);
  PMFT_RECORD z = b.File(b.root, u"z", 1);
  auto* group = new TDUPFILES{2, {x, y, z}};
  for (PMFT_RECORD r : {x, y, z}) r->SetDupFiles(group);
  ReleaseDupFiles(*y);
  EXPECT_EQ(y->DupFiles(), nullptr);
  ASSERT_EQ(x->DupFiles(), group);
  EXPECT_EQ(group->dupcount, 1);
  EXPECT_EQ(group->dupfiles, (std::vector<PMFT_RECORD>{x, z}));
  // One member left is no group: the last one is let go and the group freed (the
  // sanitizer build reports a leak otherwise).
  ReleaseDupFiles(*z);
  EXPECT_EQ(z->DupFiles(), nullptr);
  EXPECT_EQ(x->DupFiles(), nullptr);
}

// A folder keeps its duplicate group in its folder block, a file in its record.
TEST(Store, DuplicateGroupsOfFoldersLiveInTheirBlocks) {
  TStoreBuilder b;
  PMFT_RECORD folder = b.Folder(b.root, u"f");
  PMFT_RECORD late = b.File(b.root, u"g", 7);
  auto* group = new TDUPFILES{1, {folder, late}};
  folder->SetDupFiles(group);
  late->SetDupFiles(group);
  ASSERT_NE(folder->FolderTotals(), nullptr);
  EXPECT_EQ(folder->FolderTotals()->DupFiles, group);
  // Listed after it joined the group: the group moves into the new block.
  b.store->AddToDirList(late);
  b.Totals();
  EXPECT_EQ(late->DupFiles(), group);
  EXPECT_EQ(late->SubFoldersTotSize(), 7u);  // a file listed as a folder still reports its size
  // Releasing a member's data takes it out of the group before its block is let go, so
  // the other member is not left pointing at a dissolved group.
  b.store->FreeRecordData(folder);
  EXPECT_EQ(folder->FolderTotals(), nullptr);
  EXPECT_EQ(folder->DupFiles(), nullptr);
  EXPECT_EQ(late->DupFiles(), nullptr);
}

TEST(Store, ClearingReleasesEverythingAndTheStoreCanBeRefilled) {
  TStoreBuilder b;
  b.File(b.Folder(b.root, u"d"), u"x", 1);
  b.Totals();
  b.store->InitializeDirList();
  EXPECT_TRUE(b.store->FFileList.empty());
  EXPECT_TRUE(b.store->FDirList.empty());
  EXPECT_EQ(b.store->MFTRoot, nullptr);
  PMFT_RECORD r = b.store->NewRecord();
  b.store->SetRecordName(r, u"again");
  EXPECT_EQ(std::u16string(r->Filename), u"again");
}

// The record lists are sorted on fields gathered once; the result must be the very
// order std::sort gives with the record order itself, even where records tie all the
// way (equal name numbers here) and for nil entries, names sharing long beginnings or
// differing only in case.
TEST(SortOrders, SortingOnGatheredKeysGivesTheOrdersOwnResult) {
  InitFoldTable();
  TStoreBuilder b;
  const std::u16string stems[] = {u"report_2024_final_a", u"Report_2024_final_A", u"report_2024_final", u"résumé",
                                  u"resume", u"b", u"B", u""};
  std::vector<PMFT_RECORD> records{nullptr};
  for (int i = 0; i < 400; ++i) {
    PMFT_RECORD r = b.File(b.root, stems[i % 8] + std::u16string(static_cast<size_t>(i % 3), u'~'),
                           static_cast<uint64_t>(i % 7) * 100, static_cast<uint64_t>(i % 5) * 4096, 45000 + i % 6);
    r->DOSAttrib = (i % 4) * 0x10;
    records.push_back(r);
    if (i % 50 == 0) records.push_back(nullptr);
  }
  b.Totals();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i]) records[i]->SortNameIndex = static_cast<int32_t>(i % 97);  // numbers repeat: full ties
  uint32_t seed = 7;
  for (size_t i = records.size(); i > 1; --i) {
    seed = seed * 1103515245u + 12345u;
    std::swap(records[i - 1], records[seed % i]);
  }
  for (TRecordCompare order : {CompareBySize, CompareByAllocated, CompareByModified, CompareByAttributes, CompareByName,
                               CompareForDuplicates, CompareByNameIndex}) {
    std::vector<PMFT_RECORD> expected = records, sorted = records;
    std::sort(expected.begin(), expected.end(), TRecordLess{order});
    SortRecords(sorted, order);
    EXPECT_EQ(sorted, expected);
  }
}
