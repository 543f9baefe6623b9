/*
 * Tests of FilterResults on the sample store, each followed by CalculateDirSizes so folder totals
 * can be checked, plus the scan flow in RunScanWithFilters. Include texts keep matches and the
 * folders leading to them. Exclude texts hide matches, unless a kept file brings its folder back.
 * The folders-only mode keeps full folder sizes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "query/filter_results.h"
#include "sample_store.h"

namespace {

using Names = std::vector<std::string>;

// Follows the order an apply takes: derive the folders-only flag from the include text, mark
// entries, then recompute totals with that flag passed for both folder arguments.
void Refilter(TSampleStore& s, std::u16string_view include, std::u16string_view exclude,
              bool force = true, bool fullPath = false) {
  const bool fo = FoldersOnlyFilterActive(include, fullPath);
  FilterResults(*s.b.store, include, exclude, force, fullPath, fo);
  s.b.store->CalculateDirSizes(true, false, true, fo, fo);
}

TEST(FilterResults, IncludeKeepsMatchesAndThePathsToThem) {
  TSampleStore s;
  Refilter(s, u"*.mp4", u"");
  EXPECT_EQ(s.Visible(), Sorted({"/data", "Videos", "movie.mp4", "small.mp4"}));
  // The two visible .mp4 files together give 2 GiB plus 10 MiB, and both the Videos folder and the
  // root are expected to total exactly that.
  const uint64_t mp4 = 2 * TSampleStore::GiB + 10 * TSampleStore::MiB;
  EXPECT_EQ(s.Find(u"Videos")->SubFoldersTotSize(), mp4);
  EXPECT_EQ(s.b.root->SubFoldersTotSize(), mp4);
  EXPECT_EQ(s.b.root->SubFoldersNumFiles(), 2);
  EXPECT_EQ(s.b.root->Children().size(), 1u);
}

TEST(FilterResults, FoldersOnlyKeepsEveryFolderWithItsFullSize) {
  TSampleStore s;
  const uint64_t before = s.b.root->SubFoldersTotSize();
  const uint64_t docsBefore = s.Find(u"Docs")->SubFoldersTotSize();
  // The options are include text, exclude text and whole-path mode. Folders-only keeps every
  // folder and leaves the root and Docs totals unchanged.
  FilterAndTotalAfterScan(*s.b.store, {u"=folders", u"", false}, false);
  EXPECT_EQ(s.Visible(), Sorted({"/data", "Docs", "Empty", "Program Files", "System32", "Temp",
                                 "Videos", "Windows"}));
  EXPECT_EQ(s.b.root->SubFoldersTotSize(), before);
  EXPECT_EQ(s.Find(u"Docs")->SubFoldersTotSize(), docsBefore);
}

TEST(FilterResults, ExcludeOnlyHidesWhatItMatches) {
  TSampleStore s;
  const uint64_t before = s.b.root->SubFoldersTotSize();
  Refilter(s, u"", u"*.tmp | \\Windows\\");
  const Names hidden = s.Names([](const TMFT_RECORD* r) { return r->Filtered; });
  EXPECT_EQ(hidden, Sorted({"System32", "Windows", "kernel.dll", "x.tmp"}));
  // Only the hidden files' sizes, 100 and 4096 bytes, come off the root total.
  EXPECT_EQ(s.b.root->SubFoldersTotSize(), before - 100 - 4096);
}

TEST(FilterResults, AKeptFileBringsItsExcludedFolderBack) {
  TSampleStore s;
  Refilter(s, u"", u"System32");  // name mode: the folder matches, kernel.dll does not
  EXPECT_FALSE(s.Find(u"System32")->Filtered);
  EXPECT_FALSE(s.Find(u"kernel.dll")->Filtered);
  Refilter(s, u"", u"System32", true, /*fullPath=*/true);  // now its file matches too
  EXPECT_TRUE(s.Find(u"System32")->Filtered);
  EXPECT_TRUE(s.Find(u"kernel.dll")->Filtered);
  EXPECT_FALSE(s.Find(u"Windows")->Filtered);
}

TEST(FilterResults, AnExcludedSizeHidesLargeEntriesNotEverything) {
  TSampleStore s;
  // Only movie.mp4 is hidden; folders whose totals pass 1G stay visible.
  Refilter(s, u"", u">1G");
  EXPECT_EQ(s.Names([](const TMFT_RECORD* r) { return r->Filtered; }), Names{"movie.mp4"});
}

TEST(FilterResults, BlankTextsLeaveTheMarksUnlessForced) {
  TSampleStore s;
  Refilter(s, u"*.mp4", u"");
  // With force off, a blank include leaves the earlier marks in place, so four entries stay
  // visible. A forced empty refilter then shows everything, with all 17 files counted.
  FilterResults(*s.b.store, u"  ", u"", false, true, false);
  EXPECT_EQ(s.Visible().size(), 4u);
  Refilter(s, u"", u"", true);
  EXPECT_EQ(s.Visible().size(), s.b.store->FFileList.size());
  EXPECT_EQ(s.b.root->SubFoldersNumFiles(), 17);
}

TEST(FilterResults, FoldersOnlyTest) {
  // Only a term that is neither negated nor quoted turns on folders-only; "=folder" among the
  // alternatives counts as well.
  EXPECT_TRUE(FoldersOnlyFilterActive(u"=folders", false));
  EXPECT_TRUE(FoldersOnlyFilterActive(u"*.mp4 =folder|>1G", true));
  EXPECT_FALSE(FoldersOnlyFilterActive(u"!=folders", false));
  EXPECT_FALSE(FoldersOnlyFilterActive(u"\"=folders\"", false));
  EXPECT_FALSE(FoldersOnlyFilterActive(u"", false));
}

TEST(ScanThreadFlow, ScansWithTheExcludeOnlyThenFiltersAndTotals) {
  TSampleStore s;
  std::u16string seenInclude = u"unset", seenExclude;
  bool seenFullPath = false, seenFoldersOnly = true;
  // During the scan the callback sees only the exclude text, with an empty include and
  // folders-only off. The include is applied afterwards, giving the same visible set as an
  // include-only filter.
  RunScanWithFilters(*s.b.store, {u"*.mp4", u"*.mkv", true}, false,
                     [&](TNTFS_FILES&, const std::u16string& inc, const std::u16string& exc,
                         bool fullPath, bool fo) {
                       seenInclude = inc;
                       seenExclude = exc;
                       seenFullPath = fullPath;
                       seenFoldersOnly = fo;
                     });
  EXPECT_EQ(seenInclude, u"");
  EXPECT_EQ(seenExclude, u"*.mkv");
  EXPECT_TRUE(seenFullPath);
  EXPECT_FALSE(seenFoldersOnly);
  EXPECT_FALSE(s.b.store->WasError);
  EXPECT_EQ(s.Visible(), Sorted({"/data", "Videos", "movie.mp4", "small.mp4"}));
  EXPECT_EQ(s.b.root->SubFoldersNumFiles(), 2);
}

TEST(ScanThreadFlow, AFailingScanIsRecordedInTheStore) {
  TSampleStore s;
  // An exception thrown by the scan is caught; WasError is set and the message is stored in
  // ErrorMEssage.
  RunScanWithFilters(*s.b.store, {}, false, [](TNTFS_FILES&, const std::u16string&, const std::u16string&,
                                               bool, bool) { throw std::runtime_error("volume gone"); });
  EXPECT_TRUE(s.b.store->WasError);
  EXPECT_EQ(s.b.store->ErrorMEssage, "volume gone");
}

}  // namespace
