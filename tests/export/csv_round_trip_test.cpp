// An export read back as a scan source must give the same tree: same names (whatever
// bytes they hold), sizes, counts, hard-link marks and times, and exporting that again
// must write the same file.
#include <gtest/gtest.h>

#include <map>

#include "export/export_fixture.h"
#include "app/headless_exports.h"
#include "support/ntfs_images.h"
#include "support/temp_folder.h"

using namespace export_fixture;

namespace {

// A store opened from a CSV/TSV file with its totals, as a scan makes it.
std::unique_ptr<TNTFS_FILES> Import(const std::string& path) {
  auto store = TNTFS_FILES::CreateCsv(NameFromBytes(path));
  store->ProcessMFTRecords();
  EXPECT_FALSE(store->WasError) << store->ErrorMEssage;
  store->CalculateDirSizes(true, store->WasCSVFile, store->CSVHasFilesFlag, false, false);
  return store;
}

// Exports `m` with the given settings into `file`; returns the file's bytes.
std::string Export(TNTFS_FILES_ARRAY& m, const std::vector<TDiskSizeInfo>& ds, const std::string& file,
                   TStartupSettings settings = {}) {
  TResultTree tree;
  tree.LoadTree(m);
  tree.SetSort(TreeSortForSortBy(1));
  settings.Export = file;
  ExportCsvHeadless(settings, m, ds, tree, StartTime(), 1);
  return ReadAll(file);
}

struct TEntry {
  uint64_t Size, Alloc;
  int32_t Files, Dirs;
  uint32_t Attrib;
  bool Folder, Link;
  int64_t Second;  // modified time, whole seconds
  bool operator==(const TEntry&) const = default;
};

std::map<std::string, TEntry> Listing(const TNTFS_FILES& s) {
  std::map<std::string, TEntry> out;
  for (const TMFT_RECORD* r : s.FFileList) {
    if (!r) continue;
    int64_t day;
    int32_t second;
    SplitDateTime(r->ModifiedDate, day, second);
    out[NameToBytes(s.GetFullPath(r))] = {r->SubFoldersTotSize(), r->SubFoldersTotSizeAlloc(), r->SubFoldersNumFiles(),
                                          r->SubFoldersNumDirs(), r->DOSAttrib, r->IsFolder(),
                                          r->DoNotCountFlag, day * 86400 + second};
  }
  return out;
}

}  // namespace

// The documented Windows file (backslash paths, C:\ root, capacity columns, CR LF, BOM)
// imports as a drive and exports again byte for byte, also by way of a TSV file.
TEST(CsvRoundTrip, WindowsExportComesBackByteForByte) {
  ZoneGuard zone(kCentralEurope);
  const std::string original = ReadAll(QV_SOURCE_DIR "/tests/fixtures/csv/windows_drive.csv");
  TTempFolder out;
  TNTFS_FILES_ARRAY m;
  m.push_back(Import(QV_SOURCE_DIR "/tests/fixtures/csv/windows_drive.csv"));
  EXPECT_EQ(Export(m, {m[0]->CSVDinfo}, out / "again.csv"), original);

  Export(m, {m[0]->CSVDinfo}, out / "again.TSV");
  TNTFS_FILES_ARRAY fromTsv;
  fromTsv.push_back(Import(out / "again.TSV"));
  EXPECT_TRUE(fromTsv[0]->CSVDinfo.hastotalandfreespace);  // the capacity label among tabs
  EXPECT_EQ(Export(fromTsv, {fromTsv[0]->CSVDinfo}, out / "third.csv"), original);
}

// A real folder with the names Linux allows and Windows does not, hard links and times
// on both sides of a daylight-saving change.
TEST(CsvRoundTrip, FolderWalkWithAwkwardNames) {
  ZoneGuard zone(kCentralEurope);
  TTempFolder t;
  t.Dir("sub");
  t.Dir("sub/deeper \"quoted\"");
  const std::vector<std::string> files = {
      "quote\"d",     "line\nbreak.txt", "cr\rname",         "comma,name.csv", "tab\tname",
      "bad\xff\xfe",  "README",          "dots...",          "trailing.",      ".hidden",
      "back\\slash",  "r\xc3\xa9sum\xc3\xa9.txt", "sub/a.b.c",  "sub/deeper \"quoted\"/\"", "sub/end\"\"",
  };
  for (size_t i = 0; i < files.size(); ++i) t.File(files[i], 100 * i + 7, i % 3 == 0 ? 4096 : 0);
  t.HardLink("sub/a.b.c", "sub/link to a.b.c");
  // Winter and summer times; folders last, since adding files changes them.
  for (size_t i = 0; i < files.size(); ++i) t.Times(files[i], 1700000000 + 86400 * 150 * int64_t(i % 2));
  for (const char* d : {"sub/deeper \"quoted\"", "sub", "."}) t.Times(d, 1710000000);

  TNTFS_FILES_ARRAY m;
  m.push_back(TNTFS_FILES::CreateSlow(NameFromBytes(t.Path())));
  m[0]->ProcessMFTRecords();
  m[0]->CalculateDirSizes(true, false, false, false, false);
  ASSERT_EQ(m[0]->MFTRoot->SubFoldersNumFiles(), static_cast<int32_t>(files.size()) + 1);
  TDiskSizeInfo capacity;
  capacity.hastotalandfreespace = true;
  capacity.totalspace = 123456789;
  capacity.freespace = 12345;

  TTempFolder out;
  const std::string first = Export(m, {capacity}, out / "walk.csv");
  TNTFS_FILES_ARRAY again;
  again.push_back(Import(out / "walk.csv"));
  EXPECT_EQ(NameToBytes(again[0]->GetFullPath(again[0]->MFTRoot)), t.Path());
  EXPECT_TRUE(Listing(*again[0]) == Listing(*m[0]));
  EXPECT_EQ(Export(again, {again[0]->CSVDinfo}, out / "again.csv"), first);
}

// Without file rows each folder keeps the totals and counts its own row gives.
TEST(CsvRoundTrip, FoldersOnlyExportKeepsFolderTotals) {
  ZoneGuard zone(kCentralEurope);
  TSample sample;
  TTempFolder out;
  TStartupSettings foldersOnly;
  foldersOnly.ExportFiles = false;
  const std::string first = Export(sample.m, sample.ds, out / "folders.csv", foldersOnly);

  TNTFS_FILES_ARRAY again;
  again.push_back(Import(out / "folders.csv"));
  EXPECT_FALSE(again[0]->CSVHasFilesFlag);
  auto original = Listing(*sample.m[0]);
  std::erase_if(original, [](const auto& e) { return !e.second.Folder; });
  EXPECT_TRUE(Listing(*again[0]) == original);
  EXPECT_EQ(again[0]->MFTRoot->SubFoldersTotSize(), 9228u);
  EXPECT_EQ(again[0]->MFTRoot->SubFoldersNumFiles(), 7);
  EXPECT_EQ(Export(again, {again[0]->CSVDinfo}, out / "again.csv", foldersOnly), first);
}

// The last-access and created times of an all-dates export come back, wherever the
// columns before them put them; a root row whose drive figures were unknown (zeros)
// reads back as unknown, not as a drive of no size.
TEST(CsvRoundTrip, AllDatesAndUnknownCapacityComeBack) {
  ZoneGuard zone(kCentralEurope);
  auto dates = [](const TNTFS_FILES& s) {
    std::map<std::string, std::pair<int64_t, int64_t>> out;
    for (const TMFT_RECORD* r : s.FFileList) {
      if (!r) continue;
      int64_t day[2];
      int32_t second[2];
      SplitDateTime(r->LastAccessDate, day[0], second[0]);
      SplitDateTime(r->CreatedDate, day[1], second[1]);
      out[NameToBytes(s.GetFullPath(r))] = {day[0] * 86400 + second[0], day[1] * 86400 + second[1]};
    }
    return out;
  };
  TSample sample;
  for (bool moreColumns : {false, true}) {
    SCOPED_TRACE(moreColumns);
    TTempFolder out;
    TStartupSettings settings;
    settings.ExportAllDates = true;
    settings.ExportMftRecNo = settings.ExportSplitFileName = moreColumns;
    const std::string first = Export(sample.m, {TDiskSizeInfo{}}, out / "dates.csv", settings);
    TNTFS_FILES_ARRAY again;
    again.push_back(Import(out / "dates.csv"));
    EXPECT_FALSE(again[0]->CSVDinfo.hastotalandfreespace);
    EXPECT_TRUE(Listing(*again[0]) == Listing(*sample.m[0]));
    const auto read = dates(*again[0]);
    EXPECT_TRUE(read == dates(*sample.m[0]));
    EXPECT_NE(read.at("/data/docs/README").first, 0);
    // Record numbers are the import's own, so only the plain file comes back byte for byte.
    if (!moreColumns) {
      EXPECT_EQ(Export(again, {again[0]->CSVDinfo}, out / "again.csv", settings), first);
    }
  }
}

// An NTFS image read raw: hard links, alternate names and system files come back with
// the same figures, and the second export is the first.
TEST(CsvRoundTrip, NtfsImage) {
  ZoneGuard zone(kCentralEurope);
  const std::string image = ntfs_images::Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TNTFS_FILES_ARRAY m;
  m.push_back(std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(image)));
  m[0]->ProcessMFTRecords();
  ASSERT_FALSE(m[0]->WasError) << m[0]->ErrorMEssage;
  m[0]->CalculateDirSizes(true, false, false, false, false);
  int links = 0;
  for (const TMFT_RECORD* r : m[0]->FFileList) links += r && r->DoNotCountFlag;
  EXPECT_GT(links, 0);

  TTempFolder out;
  TStartupSettings settings;
  settings.ExportDriveCapacity = false;
  const std::string first = Export(m, {}, out / "image.csv", settings);
  TNTFS_FILES_ARRAY again;
  again.push_back(Import(out / "image.csv"));
  EXPECT_TRUE(Listing(*again[0]) == Listing(*m[0]));
  EXPECT_EQ(Export(again, {}, out / "again.csv", settings), first);
}
