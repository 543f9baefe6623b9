/*
 * Tests the folder totals that TStoreBuilder::Totals computes over a tree built under b.root. Each
 * test adds folders and files with sizes, allocations and dates, sets the DoNotCountFlag, Deleted
 * or Filtered flags, runs Totals with the chosen options, and then reads the ThisFolder and
 * SubFolders figures and the Children lists. Hand-computed expectations are used for small trees,
 * and an independent ancestor walk checks a large one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "support/store_builder.h"

namespace {
// Copies the Children range into a vector, so a whole list and its order can be compared with one
// EXPECT_EQ.
std::vector<PMFT_RECORD> ChildrenOf(PMFT_RECORD r) { return {r->Children().begin(), r->Children().end()}; }
}  // namespace

TEST(FolderTotals, HardLinkCountsSizeTwiceAndAllocationOnce) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  b.File(d, u"f", 10, 4096);
  PMFT_RECORD link = b.File(d, u"link", 10, 4096);
  link->DoNotCountFlag = true;
  // Both names add their 10 bytes (10 + 10 = 20), but only f adds its 4096 allocated bytes,
  // because link carries DoNotCountFlag.
  b.Totals();
  EXPECT_EQ(d->ThisFolderNumFiles(), 2);
  EXPECT_EQ(d->ThisFolderTotSize(), 20u);
  EXPECT_EQ(d->ThisFolderTotSizeAlloc(), 4096u);
  EXPECT_EQ(b.root->SubFoldersTotSize(), 20u);
  EXPECT_EQ(b.root->SubFoldersTotSizeAlloc(), 4096u);
  EXPECT_EQ(link->SubFoldersTotSizeAlloc(), 4096u);  // a file shows its own figures
}

TEST(FolderTotals, DeletedAndFilteredEntries) {
  TStoreBuilder b;
  PMFT_RECORD kept = b.File(b.root, u"kept", 1);
  PMFT_RECORD gone = b.File(b.root, u"gone", 100);
  gone->Deleted = true;
  PMFT_RECORD hidden = b.Folder(b.root, u"hidden");
  hidden->Filtered = true;
  PMFT_RECORD inside = b.File(hidden, u"inside", 1000);
  PMFT_RECORD filteredFile = b.File(hidden, u"filtered", 5);
  filteredFile->Filtered = true;
  b.Totals();
  // A Deleted record is left out of its parent's Children and sums, but its own figures are kept.
  EXPECT_EQ(gone->ThisFolderTotSize(), 100u);  // its own figures stay
  EXPECT_EQ(ChildrenOf(b.root), (std::vector<PMFT_RECORD>{kept}));
  EXPECT_EQ(ChildrenOf(hidden), (std::vector<PMFT_RECORD>{inside}));
  EXPECT_EQ(hidden->SubFoldersTotSize(), 1000u);
  // 1001 is kept's 1 plus inside's 1000. The filtered folder's content still reaches the root,
  // while gone's 100 and filtered's 5 do not.
  EXPECT_EQ(b.root->SubFoldersTotSize(), 1001u);
  EXPECT_EQ(b.root->SubFoldersNumFiles(), 2);
  EXPECT_EQ(b.root->SubFoldersNumDirs(), 0);

  // With ignoreFilter, filtered entries count again: 1 + 1000 + 5 = 1006, and hidden becomes a
  // counted folder and a child of the root. gone stays out.
  b.Totals(false, true, false, /*ignoreFilter=*/true);
  EXPECT_EQ(b.root->SubFoldersTotSize(), 1006u);
  EXPECT_EQ(b.root->SubFoldersNumDirs(), 1);
  EXPECT_EQ(ChildrenOf(b.root), (std::vector<PMFT_RECORD>{kept, hidden}));
}

TEST(FolderTotals, FoldersOnlyCsvKeepsTheFiguresReadFromTheFile) {
  TStoreBuilder b;
  PMFT_RECORD a = b.Folder(b.root, u"a");
  PMFT_RECORD sub = b.Folder(a, u"sub");
  for (auto [r, size, files, dirs] : {std::tuple{b.root, 900u, 30, 2}, std::tuple{a, 700u, 20, 1},
                                      std::tuple{sub, 500u, 10, 0}}) {
    r->FileSize = size;
    r->AllocSize = size * 2;
    r->FolderTotals()->SubFoldersNumFiles = files;
    r->FolderTotals()->SubFoldersNumDirs = dirs;
  }
  // Running twice proves the figures read from the file are taken as they are and not added onto
  // again.
  for (int run = 0; run < 2; ++run) {
    b.Totals(/*csv=*/true, /*csvFiles=*/false);
    EXPECT_EQ(a->SubFoldersTotSize(), 700u);
    // The subtree allocation comes from the folder's own AllocSize (700 * 2 = 1400), while its own
    // direct figures stay zero.
    EXPECT_EQ(a->SubFoldersTotSizeAlloc(), 1400u);
    EXPECT_EQ(a->SubFoldersNumFiles(), 20);
    EXPECT_EQ(a->SubFoldersNumDirs(), 1);
    EXPECT_EQ(a->ThisFolderTotSize(), 0u);
    EXPECT_EQ(a->ThisFolderNumDirs(), 0);
    EXPECT_EQ(ChildrenOf(a), (std::vector<PMFT_RECORD>{sub}));
  }
}

TEST(FolderTotals, FoldersOnlyFilterStartsFromTheFolderOwnSizes) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  d->FileSize = 7;
  b.File(d, u"f", 3);
  b.Totals(false, true, /*foldersOnly=*/true, true);
  // d starts from its own 7 and adds f's 3, giving 10. The root gets only the 3 below d, not d's
  // own 7.
  EXPECT_EQ(d->SubFoldersTotSize(), 10u);
  EXPECT_EQ(b.root->SubFoldersTotSize(), 3u);
}

// Sizes read from a file can add up past 2^64: every sum stops at the largest value
// instead of wrapping round to a small one, also where a folder's subtree sum started
// from its own size and hands on only what lies below it.
TEST(FolderTotals, SumsSaturateInsteadOfWrapping) {
  constexpr uint64_t kHalf = uint64_t{1} << 63, kMax = ~uint64_t{0};
  for (bool foldersOnly : {false, true}) {
    SCOPED_TRACE(foldersOnly);
    TStoreBuilder b;
    PMFT_RECORD d = b.Folder(b.root, u"d");
    d->FileSize = d->AllocSize = 10;  // counted as a start with a folders-only filter
    PMFT_RECORD sub = b.Folder(d, u"sub");
    b.File(d, u"a", kHalf, kHalf);
    b.File(d, u"b", kHalf, kHalf);
    b.File(sub, u"c", kHalf, 1);
    b.File(b.root, u"e", 1, 1);
    b.Totals(false, true, foldersOnly, true);
    // kHalf + kHalf would wrap to 0 in 64 bits; the sum stops at kMax instead.
    EXPECT_EQ(d->ThisFolderTotSize(), kMax);
    EXPECT_EQ(d->ThisFolderTotSizeAlloc(), kMax);
    EXPECT_EQ(sub->SubFoldersTotSize(), kHalf);
    EXPECT_EQ(d->SubFoldersTotSize(), kMax);
    EXPECT_EQ(b.root->SubFoldersTotSize(), kMax);
    EXPECT_EQ(b.root->SubFoldersTotSizeAlloc(), kMax);
    // The root's direct figures hold only e's single byte; d's saturated sum does not spill into
    // them.
    EXPECT_EQ(b.root->ThisFolderTotSize(), 1u);
  }
}

TEST(FolderTotals, MaxModifiedDateOnlyRaisesFolderDates) {
  TStoreBuilder b;
  b.store->FShowMaxModifiedDate = true;
  PMFT_RECORD older = b.Folder(b.root, u"older");
  older->ModifiedDate = 100;
  b.File(older, u"new", 1, 0, 200);
  PMFT_RECORD newer = b.Folder(b.root, u"newer");
  newer->ModifiedDate = 300;
  b.File(newer, u"old", 1, 0, 50);
  b.Totals();
  // Folder dates are only raised to the newest file date (100 becomes 200), never lowered (300
  // stays even though the file has 50).
  EXPECT_EQ(older->ModifiedDate, 200);
  EXPECT_EQ(newer->ModifiedDate, 300);
}

TEST(FolderTotals, RerunGivesTheSameValues) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  PMFT_RECORD e = b.Folder(d, u"e");
  b.File(e, u"x", 5, 8);
  b.File(d, u"y", 7, 8);
  b.Totals();
  auto snapshot = [&] {
    std::vector<uint64_t> v;
    for (PMFT_RECORD r : b.store->FFileList)
      v.insert(v.end(), {r->SubFoldersTotSize(), r->SubFoldersTotSizeAlloc(), r->ThisFolderTotSize(),
                         uint64_t(r->SubFoldersNumFiles()), uint64_t(r->SubFoldersNumDirs()),
                         uint64_t(r->ThisFolderNumFiles()), uint64_t(r->ThisFolderNumDirs()),
                         r->Children().Count});
    return v;
  };
  auto once = snapshot();
  b.Totals();
  // Identical values on the second run show that Totals resets its figures instead of accumulating
  // them; 12 is 5 + 7.
  EXPECT_EQ(snapshot(), once);
  EXPECT_EQ(b.root->SubFoldersNumDirs(), 2);
  EXPECT_EQ(b.root->SubFoldersTotSize(), 12u);
}

// Large enough that both passes over the records are split between threads: every
// folder's figures must equal those of pushing each file up its chain of ancestors, and
// every Children list must keep FFileList order across the split.
TEST(FolderTotals, ALargeTreeAddsUpLikeEachFilePushedUpItsAncestors) {
  TStoreBuilder b;
  b.store->FShowMaxModifiedDate = true;
  std::vector<PMFT_RECORD> folders{b.root};
  uint32_t seed = 2024;
  // A linear congruential generator with a fixed seed, so the same tree is built on every run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 70000; ++i) {
    PMFT_RECORD parent = folders[next() % folders.size()];
    // Every tenth step adds a folder, so no folder carries the DoNotCountFlag, Deleted or Filtered
    // flag.
    if (i % 10 == 0) {
      folders.push_back(b.Folder(parent, u"d"));
      continue;
    }
    PMFT_RECORD f = b.File(parent, u"f", next() % 100000, next() % 8 * 4096, next() % 5000);
    f->DoNotCountFlag = i % 37 == 0;
    f->Deleted = i % 101 == 0;
    f->Filtered = i % 53 == 0;
  }
  b.Totals();

  struct TExpected {
    uint64_t size = 0, alloc = 0;
    int32_t files = 0, directFiles = 0, dirs = 0;
    TDateTime newest = 0;
    std::vector<PMFT_RECORD> children;
  };
  std::map<PMFT_RECORD, TExpected> want;
  // The expected date starts from the folder's own date, since totals only raise it.
  for (PMFT_RECORD f : folders) want[f].newest = f->ModifiedDate;
  for (PMFT_RECORD r : b.store->FFileList) {
    // Skipped records count nowhere and stay out of every Children list, which is otherwise filled
    // in FFileList order.
    if (r == b.root || r->Deleted || r->Filtered) continue;
    want[r->ParentMFTRec].children.push_back(r);
    if (r->IsFolder()) {
      for (PMFT_RECORD a = r->ParentMFTRec; a; a = a->ParentMFTRec) ++want[a].dirs;
      continue;
    }
    ++want[r->ParentMFTRec].directFiles;
    for (PMFT_RECORD a = r->ParentMFTRec; a; a = a->ParentMFTRec) {
      TExpected& e = want[a];
      e.size += r->FileSize;
      // Size is always added, but allocation only for names without DoNotCountFlag.
      e.alloc += r->DoNotCountFlag ? 0 : r->AllocSize;
      ++e.files;
      e.newest = std::max(e.newest, r->ModifiedDate);
    }
  }
  for (PMFT_RECORD f : folders) {
    const TExpected& e = want[f];
    // ASSERT stops at the first folder that disagrees.
    ASSERT_EQ(f->SubFoldersTotSize(), e.size);
    ASSERT_EQ(f->SubFoldersTotSizeAlloc(), e.alloc);
    ASSERT_EQ(f->SubFoldersNumFiles(), e.files);
    ASSERT_EQ(f->ThisFolderNumFiles(), e.directFiles);
    ASSERT_EQ(f->SubFoldersNumDirs(), e.dirs);
    ASSERT_EQ(f->ModifiedDate, e.newest);
    ASSERT_EQ(ChildrenOf(f), e.children);
  }
}
