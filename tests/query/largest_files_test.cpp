/*
 * Tests for ordering and querying records across several stores. TStoreListOrder sorts each
 * store's FFileList, and TSortedMulti merges those lists into one ordering read through
 * GetTopRecord. TLargestFilesQuery runs in steps over the merge and produces rows and totals under
 * a parsed filter. The fixture stores include a null slot in the array and a null entry in each
 * list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/name_codec.h"
#include "query/filter_parse.h"
#include "query/largest_files.h"
#include "support/store_builder.h"

namespace {

// Three stores (the second slot empty, as a failed source leaves it) with sizes,
// allocations, dates, attributes and names drawn so that every order has ties to break.
struct TThreeStores {
  // A fixed seed makes the data the same on every run. The small value ranges make ties common in
  // every order.
  TThreeStores() {
    std::mt19937 rng(7);
    for (int s = 0; s < 4; ++s) {
      if (s == 1) {
        m.emplace_back();
        continue;
      }
      TStoreBuilder b(u"/src" + std::u16string(1, char16_t(u'a' + s)));
      PMFT_RECORD folder = b.Folder(b.root, u"f");
      for (int i = 0; i < 60; ++i) {
        // Files alternate between the root and folder "f". Names use 20 letters, sizes are
        // multiples of 100 up to 400, allocations are multiples of 4096, and dates take three
        // values.
        PMFT_RECORD r = b.File(i % 2 ? folder : b.root, u"n" + std::u16string(1, char16_t(u'a' + rng() % 20)),
                               rng() % 5 * 100, rng() % 4 * 4096, 40000 + rng() % 3);
        r->DOSAttrib = rng() % 3;
      }
      b.Totals();
      b.store->FFileList.push_back(nullptr);  // a cleared slot
      m.push_back(std::move(b.store));
    }
    // One counter runs across all stores, so name sort indexes continue from one store into the
    // next.
    int index = 0;
    for (auto& store : m)
      if (store) TNTFS_FILES::SetNameSortIndex(store->MFTRoot, index);
  }

  // Each store's list is sorted by the order before merging. GetTopRecord returns a store and
  // position until the merge is exhausted, then sets both to -1.
  std::vector<PMFT_RECORD> Merged(TRecordCompare order, bool reversed) {
    ListOrder.SortStoreLists(m, order);
    TSortedMulti merge(m, order, reversed);
    std::vector<PMFT_RECORD> out;
    int s;
    int64_t p;
    while (merge.GetTopRecord(s, p)) out.push_back(m[static_cast<size_t>(s)]->FFileList[static_cast<size_t>(p)]);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(p, -1);
    return out;
  }

  // Includes the null list entries, matching what the merge yields.
  std::vector<PMFT_RECORD> All() const {
    std::vector<PMFT_RECORD> all;
    for (const auto& store : m)
      if (store) all.insert(all.end(), store->FFileList.begin(), store->FFileList.end());
    return all;
  }

  TNTFS_FILES_ARRAY m;
  TStoreListOrder ListOrder;
};

std::string Name(const TMFT_RECORD* r) { return NameToBytes(std::u16string_view(r->Filename, NameLength(*r))); }

}  // namespace

TEST(SortedMulti, MergeIsAPlainSortOfEveryRecordInBothDirections) {
  TThreeStores t;
  int orderNumber = 0;
  for (TRecordCompare order : {CompareBySize, CompareByAllocated, CompareByModified, CompareByAttributes,
                               CompareByName, CompareByNameIndex, CompareForDuplicates, CompareByDupCount,
                               CompareByDupWaste}) {
    ++orderNumber;
    std::vector<PMFT_RECORD> expected = t.All();
    // A single std::sort over every record serves as the reference for each of the nine orders.
    std::sort(expected.begin(), expected.end(), TRecordLess{order});
    EXPECT_EQ(t.Merged(order, false), expected) << "order " << orderNumber;
    std::reverse(expected.begin(), expected.end());
    // Nil slots compare equal: backwards they come first, in store order.
    std::vector<PMFT_RECORD> backward = t.Merged(order, true);
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(backward.front(), nullptr);
  }
}

TEST(SortedMulti, EqualRecordsKeepTheirOrderForwardAndReverseIt) {
  // Two stores [10, 2] and [5, 5] by size: 10 5 5 2, and 2 5 5 10 backwards with the
  // two fives swapped.
  TNTFS_FILES_ARRAY m;
  TStoreBuilder a(u"/a"), b(u"/b");
  a.File(a.root, u"ten", 10);
  a.File(a.root, u"two", 2);
  b.File(b.root, u"five1", 5);
  b.File(b.root, u"five2", 5);
  a.Totals();
  b.Totals();
  int index = 0;
  TNTFS_FILES::SetNameSortIndex(a.root, index);
  TNTFS_FILES::SetNameSortIndex(b.root, index);
  m.push_back(std::move(a.store));
  m.push_back(std::move(b.store));
  TStoreListOrder order;
  const auto names = [&](bool reversed) {
    order.SortStoreLists(m, CompareBySize);
    TSortedMulti merge(m, CompareBySize, reversed);
    std::vector<std::string> out;
    int s;
    int64_t p;
    while (merge.GetTopRecord(s, p)) {
      const TMFT_RECORD* r = m[static_cast<size_t>(s)]->FFileList[static_cast<size_t>(p)];
      // Nulls and folders are skipped, so only the four named files are compared.
      if (r && !r->IsFolder()) out.push_back(Name(r));
    }
    return out;
  };
  EXPECT_EQ(names(false), (std::vector<std::string>{"ten", "five1", "five2", "two"}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"two", "five2", "five1", "ten"}));
}

TEST(SortedMulti, SortingAListKeepsLookupsByRecordNumberRight) {
  TThreeStores t;
  TStoreListOrder order;
  // After sorting, lookup by record number must still find each record, so FileEntry does not
  // depend on list positions. LastSortMethod records the comparison used.
  order.SortStoreLists(t.m, CompareBySize);
  EXPECT_EQ(order.LastSortMethod, &CompareBySize);
  for (const auto& store : t.m) {
    if (!store) continue;
    for (size_t i = 0; i < store->FFileList.size(); ++i) {
      const PMFT_RECORD r = store->FFileList[i];
      if (r) {
        EXPECT_EQ(store->FileEntry(r->RecNo), r) << Name(r);
      }
    }
  }
}

namespace {
struct TQueryFixture : TThreeStores {
  TLargestFilesQuery Query(const std::u16string& text, TLargestFilesOptions options) {
    // ParseFilter can switch whole-path mode on, and the updated flag is passed on to the query.
    bool wholePath = options.WholePath;
    ParseFilter(text, filters, wholePath);
    options.Filters = &filters;
    options.WholePath = wholePath;
    TLargestFilesQuery q(m, ListOrder, options);
    // Small steps, as the window takes them.
    while (!q.Step(7)) {
    }
    return q;
  }
  // The filters live in the fixture so they stay valid while the returned query's options point at
  // them.
  ~TQueryFixture() { FreeFilters(filters); }
  TFilters_AND filters;
};
}  // namespace

TEST(LargestFiles, RowsFollowTheOrderTheFilterAndTheLimit) {
  TQueryFixture t;
  // Every file named "nc" above 200 bytes, largest allocation first, as a plain pass
  // over every record finds them.
  std::vector<PMFT_RECORD> expected;
  for (PMFT_RECORD r : t.All())
    if (r && !r->IsFolder() && Name(r) == "nc" && r->FileSize > 200) expected.push_back(r);
  std::sort(expected.begin(), expected.end(), TRecordLess{CompareByAllocated});
  ASSERT_GE(expected.size(), 3u);

  TLargestFilesOptions all;
  TLargestFilesQuery q = t.Query(u"nc >200", all);
  std::vector<PMFT_RECORD> rows;
  uint64_t size = 0, alloc = 0;
  for (const TFileRow& row : q.Rows) {
    rows.push_back(row.Record);
    // row.Store indexes the store array, and the record is found there by its record number.
    EXPECT_EQ(t.m[static_cast<size_t>(row.Store)]->FileEntry(row.Record->RecNo), row.Record);
  }
  EXPECT_EQ(rows, expected);

  TLargestFilesOptions limited;
  limited.Limit = 2;
  limited.Order = CompareByAllocated;
  limited.Reversed = true;  // smallest first
  TLargestFilesQuery few = t.Query(u"nc >200", limited);
  ASSERT_EQ(few.Rows.size(), 2u);
  // Reversed means smallest allocation first, so the first row is the last entry of the
  // largest-first list. The totals cover only the two rows kept by the limit.
  EXPECT_EQ(few.Rows[0].Record, expected.back());
  for (const TFileRow& row : few.Rows) {
    size += row.Record->FileSize;
    alloc += row.Record->AllocSize;
  }
  EXPECT_EQ(few.TotFilesNum, 2);
  EXPECT_EQ(few.TotFilesSize, size);
  EXPECT_EQ(few.TotFilesAlloc, alloc);
}

TEST(LargestFiles, FoldersOnlyWithTheOptionOrAFoldersTermAndHiddenNever) {
  TQueryFixture t;
  const auto folders = [](const TLargestFilesQuery& q) {
    return std::count_if(q.Rows.begin(), q.Rows.end(), [](const TFileRow& r) { return r.Record->IsFolder(); });
  };
  EXPECT_EQ(folders(t.Query(u"", {})), 0);
  TLargestFilesOptions withFolders;
  withFolders.ShowFolders = true;
  EXPECT_EQ(folders(t.Query(u"", withFolders)), 6);  // three roots and their "f"
  EXPECT_EQ(folders(t.Query(u"=folders", {})), 6);
  // Once folders are marked Filtered, they are excluded even with ShowFolders, leaving 180 rows:
  // 60 files in each of three stores.
  for (PMFT_RECORD r : t.All())
    if (r && r->IsFolder()) r->Filtered = true;
  EXPECT_EQ(t.Query(u"", withFolders).Rows.size(), 180u);
}

TEST(LargestFiles, ADelimiterInAPlainTermMatchesWholePathsButNotInsideAnExpression) {
  TQueryFixture t;
  // Files in "f" of every store: matched by path although names only were asked for.
  EXPECT_EQ(t.Query(u"f/", {}).Rows.size(), 90u);
  EXPECT_EQ(t.Query(u"/^f$/", {}).Rows.size(), 0u);
}
