/*
 * Tests TFileTypeStats, which groups the file records of one or more stores by extension key. For
 * each key it totals the file count, size and allocated size, sorts the keys largest first, and
 * derives percentage rows and a twelve-entry list of the top keys. Each test builds a store
 * through TStoreBuilder or TSampleStore and moves it into a TNTFS_FILES_ARRAY. It then calls
 * BuildFileTypeStats, sometimes with a headless filter, and checks ExtSizes, ExtSizesTop12 and
 * Rows. The cases cover hidden records, sums past 2^64, empty store slots, the cap on distinct
 * extensions, and counting split into ranges.
 */
#include <gtest/gtest.h>

#include <map>

#include "query/file_type_stats.h"
#include "query/filter_results.h"
#include "sample_store.h"

namespace {

// Keys the map by the extension as bytes, so tests can look entries up with narrow literals;
// operator[] turns a missing key into a zeroed entry.
std::map<std::string, TExtSizeEntry> ByExt(const TFileTypeStats& st) {
  std::map<std::string, TExtSizeEntry> m;
  for (const auto& x : st.ExtSizes) m[NameToBytes(x.Ext)] = x.Entry;
  return m;
}

// Moves the store out of the sample's builder, so any root totals must be read before this call.
TNTFS_FILES_ARRAY One(TSampleStore& s) {
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(s.b.store));
  return m;
}

TEST(ExtensionKey, LastDotLowerCaseAndLengthLimit) {
  struct {
    const char16_t* name;
    const char16_t* ext;
  } cases[] = {
      {u"archive.tar.gz", u".gz"},   {u".gitignore", u".gitignore"}, {u"README", u""},
      {u"photo.JPG", u".jpg"},       {u"name.", u"."},               {u"x.abcdefghijklmn", u".abcdefghijklmn"},
      {u"x.abcdefghijklmno", u""},   {u"Ä.ÉXE", u".Éxe"},
  };
  // The key starts at the last dot, and only ASCII letters are lowered (É keeps its case). A
  // leading-dot name is all extension, and a trailing dot yields ".". Fourteen letters after the
  // dot are kept, while fifteen yield the empty key.
  for (const auto& c : cases) EXPECT_EQ(ExtensionKey(c.name), c.ext) << NameToBytes(c.name);
}

TEST(FileTypeStats, TotalsPerExtensionLargestFirst) {
  TSampleStore s;
  // Makes three .mp4 files. This one adds its 100 bytes to the size total, but the flag keeps it
  // out of the allocated total, as the expectation on allocation shows.
  PMFT_RECORD link = s.b.File(s.Find(u"Videos"), u"hardlink.mp4", 100, 4096);
  link->DoNotCountFlag = true;
  s.b.Totals();
  // Both bases come from the root and are read before One moves the store away; they are the
  // denominators of the percentages checked below.
  const uint64_t total = s.b.root->SubFoldersTotSize(), alloc = s.b.root->SubFoldersTotSizeAlloc();
  auto m = One(s);
  TFileTypeStats st;
  st.BuildFileTypeStats(m);

  ASSERT_GE(st.ExtSizes.size(), 3u);
  EXPECT_EQ(st.ExtSizes[0].Ext, u".mp4");
  EXPECT_EQ(st.ExtSizes[1].Ext, u".mkv");
  for (size_t i = 1; i < st.ExtSizes.size(); ++i)
    EXPECT_GE(st.ExtSizes[i - 1].Entry.TotalSize, st.ExtSizes[i].Entry.TotalSize);
  auto by = ByExt(st);
  EXPECT_EQ(by[".mp4"].FileCount, 3);
  EXPECT_EQ(by[".mp4"].TotalSize, 2 * TSampleStore::GiB + 10 * TSampleStore::MiB + 100);
  EXPECT_EQ(by[".mp4"].TotalAlloc, 2 * TSampleStore::GiB + 10 * TSampleStore::MiB);  // link left out
  EXPECT_EQ(by[".txt"].FileCount, 3);
  EXPECT_EQ(by[""].FileCount, 2);  // README, tempfile
  EXPECT_EQ(by["."].FileCount, 1);
  EXPECT_EQ(by[".jpg"].FileCount, 1);
  // Thirteen keys in all, so the top-twelve list must drop exactly the smallest one.
  EXPECT_EQ(st.ExtSizes.size(), 13u);

  ASSERT_EQ(st.ExtSizesTop12.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(st.ExtSizesTop12[i], st.ExtSizes[i].Ext);
  ASSERT_EQ(st.Rows.size(), st.ExtSizes.size());
  // A share is the key's total times 100 over the root total, computed in double and stored as
  // float.
  EXPECT_FLOAT_EQ(st.Rows[0].SizePercent, static_cast<float>(by[".mp4"].TotalSize * 100.0 / total));
  EXPECT_FLOAT_EQ(st.Rows[0].AllocPercent, static_cast<float>(by[".mp4"].TotalAlloc * 100.0 / alloc));

  st.ClearFileTypeStats();
  EXPECT_TRUE(st.ExtSizes.empty() && st.ExtSizesTop12.empty() && st.Rows.empty());
}

// Sizes read from a file can add up past 2^64: a kind's totals stop at the largest value,
// so it still sorts first and takes the whole share instead of wrapping to almost nothing.
TEST(FileTypeStats, TotalsSaturateInsteadOfWrapping) {
  // The two halves sum to exactly 2^64, which would wrap to 0; the totals must instead stop at
  // kMax.
  constexpr uint64_t kHalf = uint64_t{1} << 63, kMax = ~uint64_t{0};
  TStoreBuilder b;
  b.File(b.root, u"a.iso", kHalf, kHalf);
  b.File(b.root, u"b.iso", kHalf, kHalf);
  b.File(b.root, u"c.txt", 1000, 4096);
  b.Totals();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(b.store));
  TFileTypeStats st;
  st.BuildFileTypeStats(m);
  // Two rows remain, .iso and .txt; the saturated .iso total still sorts first, and its share
  // comes out at 100.
  ASSERT_EQ(st.Rows.size(), 2u);
  EXPECT_EQ(st.ExtSizes[0].Ext, u".iso");
  EXPECT_EQ(st.ExtSizes[0].Entry.TotalSize, kMax);
  EXPECT_EQ(st.ExtSizes[0].Entry.TotalAlloc, kMax);
  EXPECT_FLOAT_EQ(st.Rows[0].SizePercent, 100.0f);
  EXPECT_FLOAT_EQ(st.Rows[0].AllocPercent, 100.0f);
}

TEST(FileTypeStats, HiddenEntriesAreLeftOutAndAnEmptyResultIsPadded) {
  TSampleStore s;
  // Hides every record that does not match *.mp4, so hidden records leave only one key.
  FilterResults(*s.b.store, u"*.mp4", u"", true, false, false);
  auto m = One(s);
  TFileTypeStats st;
  st.BuildFileTypeStats(m);
  ASSERT_EQ(st.ExtSizes.size(), 1u);
  // With fewer than twelve keys, the remaining top-list slots hold "*".
  EXPECT_EQ(st.ExtSizesTop12[1], u"*");

  TNTFS_FILES_ARRAY none;
  // An empty array clears the previous results and pads all twelve slots.
  st.BuildFileTypeStats(none);
  EXPECT_TRUE(st.ExtSizes.empty());
  EXPECT_EQ(st.ExtSizesTop12, std::vector<std::u16string>(12, u"*"));
}

TEST(FileTypeStats, TwoSourcesShareOneListAndBothRootsMakeTheBase) {
  TSampleStore a, b(u"/other");
  // Both root totals are summed before the stores are moved; the base covers both sources, and the
  // empty slot is skipped.
  const uint64_t sum = a.b.root->SubFoldersTotSize() + b.b.root->SubFoldersTotSize();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(a.b.store));
  m.push_back(nullptr);  // a dropped source
  m.push_back(std::move(b.b.store));
  TFileTypeStats st;
  st.BuildFileTypeStats(m);
  // Two .mp4 files per sample store.
  EXPECT_EQ(ByExt(st)[".mp4"].FileCount, 4);
  EXPECT_FLOAT_EQ(st.Rows[0].SizePercent, static_cast<float>(st.Rows[0].TotalSize * 100.0 / sum));
}

TEST(FileTypeStats, HeadlessFiltersMatchFullPathsAndKeepTheWholeBase) {
  TSampleStore s;
  const uint64_t total = s.b.root->SubFoldersTotSize();
  auto m = One(s);
  TFileTypeStats st;
  THeadlessFileTypeFilter only{u"*.mp4", u"", true};
  st.BuildFileTypeStats(m, &only);
  ASSERT_EQ(st.ExtSizes.size(), 1u);
  // The filter narrows the rows, but the base stays the whole root total.
  EXPECT_FLOAT_EQ(st.Rows[0].SizePercent, static_cast<float>(st.Rows[0].TotalSize * 100.0 / total));

  // Name-only on the command line, yet the statistics match full paths: "videos" is in no
  // file name, only in the folder above them.
  THeadlessFileTypeFilter byFolder{u"videos", u"*.mkv", false};
  // With *.mkv in the second field, clip.MKV drops out, leaving only the .mp4 files under the
  // videos folder.
  st.BuildFileTypeStats(m, &byFolder);
  ASSERT_EQ(st.ExtSizes.size(), 1u);
  EXPECT_EQ(st.ExtSizes[0].Ext, u".mp4");

  // Expressions keep their case: \D is "not a digit", not \d.
  THeadlessFileTypeFilter regex{u"/\\D\\.mp4$/", u"", true};
  st.BuildFileTypeStats(m, &regex);
  ASSERT_EQ(st.ExtSizes.size(), 1u);
  // \D needs a non-digit before ".mp4"; both sample .mp4 names qualify.
  EXPECT_EQ(st.ExtSizes[0].Entry.FileCount, 2);
}

TEST(FileTypeStats, TooManyExtensionsShareTheEmptyOne) {
  TStoreBuilder b;
  // Two more distinct extensions than the cap, one file each. The first kMaxExtensions get rows,
  // and the last two fall into the empty key.
  const size_t n = TFileTypeStats::kMaxExtensions + 2;
  for (size_t i = 0; i < n; ++i) {
    std::u16string name = u"f.e";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    b.File(b.root, name, 1);
  }
  b.Totals();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(b.store));
  TFileTypeStats st;
  st.BuildFileTypeStats(m);
  EXPECT_EQ(st.ExtSizes.size(), TFileTypeStats::kMaxExtensions + 1);
  EXPECT_EQ(ByExt(st)[""].FileCount, 2);
}

// Enough files to be counted in ranges on several processors: which extensions get their
// own row is still decided by the order the files come in, across the ranges.
TEST(FileTypeStats, ManyFilesCountedInRangesKeepTheFirstExtensionsInFileOrder) {
  TStoreBuilder b;
  b.File(b.root, u"first.late", 7);
  // The 100000 files make the counting split into ranges, and first.late has already claimed a
  // slot before them.
  for (int i = 0; i < 100000; ++i) b.File(b.root, u"a" + NameFromBytes(std::to_string(i)) + u".a", 2);
  const size_t distinct = TFileTypeStats::kMaxExtensions;
  // .late and .a already hold two slots, so the last two of these .e extensions come past the cap.
  for (size_t i = 0; i < distinct; ++i) b.File(b.root, u"f.e" + NameFromBytes(std::to_string(i)), 1);
  b.File(b.root, u"again.late", 7);
  b.Totals();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(b.store));
  TFileTypeStats st;
  st.BuildFileTypeStats(m);
  auto by = ByExt(st);
  EXPECT_EQ(st.ExtSizes.size(), TFileTypeStats::kMaxExtensions + 1);
  EXPECT_EQ(by[".a"].FileCount, 100000);
  EXPECT_EQ(by[".a"].TotalSize, 200000u);
  // again.late comes after the cap but still counts under .late, because that key was seen first.
  EXPECT_EQ(by[".late"].FileCount, 2);  // seen first, so kept, also for the last file
  EXPECT_EQ(by[".e9997"].FileCount, 1);
  // The last two new extensions come after the limit.
  EXPECT_EQ(by.count(".e9998"), 0u);
  EXPECT_EQ(by[""].FileCount, 2);
  // 100000 files of 2 bytes give 200000, the largest total.
  EXPECT_EQ(st.ExtSizes[0].Ext, u".a");
}

}  // namespace
