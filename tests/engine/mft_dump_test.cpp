// .MFT dump files: written from a volume and read back they give the same tree; the
// three trailer forms are read; a damaged or lying file gives a clear error and never
// an oversized allocation or a read before the file's start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/mft/mft_dump.h"
#include "engine/mft/mft_dump_command.h"
#include "engine/mft/raw_mft_reader.h"
#include "support/read_all.h"
#include "support/calendar_time.h"
#include "support/ntfs_images.h"
#include "support/read_all.h"

using namespace ntfs_images;
namespace fs = std::filesystem;

namespace {

// Truncating means a shorter case never keeps the tail of a longer file written earlier under the
// same path, and binary mode writes bytes such as '\0' exactly as given.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ProcessMFTRecords has to run before CalculateDirSizes, because the totals are summed over the
// tree the read builds. ScanVolume passes the same flags, so a dump's store and its volume's store
// can be compared directly.
std::unique_ptr<TNTFS_FILES> ScanDump(const std::string& path) {
  auto store = std::make_unique<TNTFS_FILES>(DumpSource, NameFromBytes(path));
  store->ProcessMFTRecords();
  store->CalculateDirSizes(true, false, false, false, false);
  return store;
}

// Same steps as ScanDump, but reading the image as a volume, so the two stores differ only in
// their source.
std::unique_ptr<TNTFS_FILES> ScanVolume(const std::string& path) {
  auto store = std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(path));
  store->ProcessMFTRecords();
  store->CalculateDirSizes(true, false, false, false, false);
  return store;
}

// A dump of the fragmented-$MFT fixture, made once.
const std::string& FragmentedDump() {
  // A function-local static is initialised on the first call only, so every test that asks for
  // this dump shares one file in TempDir.
  static const std::string path = [] {
    const std::string p = TempDir() + "/mft-fragmented.mft";
    DumpMFTToFile(NameFromBytes(Fixture("ntfs", "mft-fragmented.img")), p);
    return p;
  }();
  return path;
}

// Equal listings alone would not show that hard links count their clusters the same way in both
// stores, so the root's four totals are compared as well.
void ExpectSameTree(const TNTFS_FILES& a, const TNTFS_FILES& b) {
  EXPECT_TRUE(StoreListing(a) == StoreListing(b));
  EXPECT_EQ(a.MFTRoot->SubFoldersTotSize(), b.MFTRoot->SubFoldersTotSize());
  EXPECT_EQ(a.MFTRoot->SubFoldersTotSizeAlloc(), b.MFTRoot->SubFoldersTotSizeAlloc());
  EXPECT_EQ(a.MFTRoot->SubFoldersNumFiles(), b.MFTRoot->SubFoldersNumFiles());
  EXPECT_EQ(a.MFTRoot->SubFoldersNumDirs(), b.MFTRoot->SubFoldersNumDirs());
}

}  // namespace

TEST(MftDump, DumpReopensWithTheVolumesGeometryAndTree) {
  for (const char* name : {"mft-fragmented.img", "big-clusters.img", "features.img"}) {
    SCOPED_TRACE(name);
    const std::string image = Fixture("ntfs", name);
    ASSERT_FALSE(image.empty()) << "fixture missing";
    const std::string dump = TempDir() + "/" + name + ".mft";
    std::vector<int> percents;
    int64_t lastWritten = -1, total = 0;
    // The callback gets a percent and then the bytes written so far out of a total. The checks
    // require that the percents never fall and the written count never falls, and that at the end
    // the written count equals the total, which equals the returned byte count.
    const uint64_t bytes = DumpMFTToFile(NameFromBytes(image), dump, [&](int, int p, int64_t written, int64_t all) {
      percents.push_back(p);
      EXPECT_GE(written, lastWritten);
      lastWritten = written;
      total = all;
    });
    auto volume = ScanVolume(image);
    auto reopened = ScanDump(dump);
    ASSERT_FALSE(reopened->WasError) << reopened->ErrorMEssage;
    // The dump is the table's bytes followed by a version-2 trailer, so its size is the returned
    // count plus kDumpTrailerV2Size.
    EXPECT_EQ(fs::file_size(dump), bytes + kDumpTrailerV2Size);
    // memcmp compares the whole struct byte for byte, so every geometry field read back from the
    // trailer must match the volume's.
    EXPECT_EQ(std::memcmp(&reopened->FVolData, &volume->FVolData, sizeof volume->FVolData), 0);
    ExpectSameTree(*volume, *reopened);
    // A dump has no mount point: its root is a drive letter, with "\" between names.
    EXPECT_EQ(NameToBytes(reopened->GetFullPath(reopened->MFTRoot)), "C:\\");
    EXPECT_EQ(reopened->PathDelimiter(), u'\\');
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(lastWritten, total);
    EXPECT_EQ(static_cast<uint64_t>(total), bytes);
  }
}

TEST(MftDump, WriterFallsBackToSingleRecordsWhereTheRunsEnd) {
  const std::string image = Fixture("ntfs", "mft-fragmented.img");
  TNTFS_FILES store(VolumeSource, NameFromBytes(image));
  // The $MFT's record with its first run only: every later cluster is unlocatable.
  TMftDecodeEntry mft = *store.GetMFTRecord();
  TRecordArrays firstRunOnly;
  firstRunOnly.DataRuns = {DataRunsOf(mft)->front()};
  mft.Arrays = &firstRunOnly;
  std::ostringstream out;
  store.SaveFileToStream(mft, out, false);
  const std::string bytes = out.str();
  const std::string dump = TempDir() + "/fallback.mft";
  WriteAll(dump, bytes);

  const uint32_t rs = store.FVolData.BytesPerFileRecordSegment;
  // The first record after the run (the one the run ends inside is completed singly).
  const uint64_t inFirstRun = firstRunOnly.DataRuns[0].RunLength * store.FVolData.BytesPerCluster / rs;
  const uint64_t firstSingle = (firstRunOnly.DataRuns[0].RunLength * store.FVolData.BytesPerCluster + rs - 1) / rs;
  ASSERT_EQ(bytes.size(), mft.FileSize + kDumpTrailerV2Size);
  // Records copied in blocks are stored as on disk; those written singly are stored
  // fixed up with their update sequence count zeroed, or as zeros when not in use.
  EXPECT_NE(bytes[(inFirstRun - 1) * rs + 6], 0);
  size_t single = 0;
  for (uint64_t r = firstSingle; r < mft.FileSize / rs; ++r) {
    const std::string rec = bytes.substr(r * rs, rs);
    // An all-zero record is one not in use; any other record written singly must start with "FILE"
    // and have bytes 6 and 7 zeroed.
    if (rec == std::string(rs, '\0')) continue;
    ASSERT_EQ(rec.substr(0, 4), "FILE") << r;
    ASSERT_EQ(rec.substr(6, 2), std::string(2, '\0')) << r;
    ++single;
  }
  // More than 1000 singly written records shows that the fallback covered a large part of the
  // table.
  EXPECT_GT(single, 1000u);
  // The fallback dump must read back as the same tree as the dump made from the whole table.
  ExpectSameTree(*ScanDump(FragmentedDump()), *ScanDump(dump));
}

TEST(MftDump, TrailerFormsGiveGeometryAndDriveLetter) {
  const std::string v2 = ReadAll(FragmentedDump());
  // The table is everything before the trailer. volData is the 96 bytes after the 8-byte
  // "VOLDATA2" tag, from which the cases below rebuild each trailer form.
  const std::string table = v2.substr(0, v2.size() - kDumpTrailerV2Size);
  const std::string volData = v2.substr(table.size() + 8, 96);
  struct Case {
    std::string name, bytes, root;
    uint32_t recordSize;
  } cases[] = {
      {"v2-e.mft", table + "VOLDATA2" + volData + "e", "E:\\", 1024},
      {"v2-nul.mft", table + "VOLDATA2" + volData + std::string(1, '\0'), "C:\\", 1024},
      {"v1.mft", table + "VOLDATA" + volData, "C:\\", 1024},
      {"bare.mft", table, "C:\\", 1024},
  };
  // Every trailer form must give the same names and sizes as the dump they were cut from.
  const auto reference = StoreListing(*ScanDump(FragmentedDump()));
  // A drive-letter byte of 'e' roots the tree at "E:\". A zero byte, the v1 trailer with no letter
  // and the bare table all fall back to "C:\".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempDir() + "/" + c.name;
    WriteAll(path, c.bytes);
    auto store = ScanDump(path);
    ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
    EXPECT_EQ(NameToBytes(store->GetFullPath(store->MFTRoot)), c.root);
    EXPECT_EQ(store->FVolData.BytesPerFileRecordSegment, c.recordSize);
    EXPECT_EQ(StoreListing(*store), reference);
  }
  // A bare copy of a table with 4 KiB records is read with the size its first record
  // states, and 4 KiB clusters.
  auto fourK = ScanDump(WindowsImage("dfir-4k-large.mft"));
  ASSERT_FALSE(fourK->WasError) << fourK->ErrorMEssage;
  // A bare table states no geometry in a trailer, so the record size comes from its first record.
  EXPECT_EQ(fourK->FVolData.BytesPerFileRecordSegment, 4096u);
  EXPECT_EQ(fourK->FVolData.BytesPerCluster, 4096u);
  EXPECT_EQ(StoreListing(*fourK).at("1.txt").Size, 3216u);
}

TEST(MftDump, DumpShorterThanItsValidDataLengthKeepsWhatItHeld) {
  const std::string v2 = ReadAll(FragmentedDump());
  const size_t cut = 2000 * 1024;  // the trailer stays, the table loses its end
  const std::string path = TempDir() + "/short.mft";
  // The kept trailer still states the full valid data length, so the reader expects more bytes
  // than the file holds. 2000 * 1024 keeps 2000 whole 1024-byte records.
  WriteAll(path, v2.substr(0, cut) + v2.substr(v2.size() - kDumpTrailerV2Size));
  auto store = ScanDump(path);
  // The error is recorded on the store without a throw, and the records read before the end stay
  // in the tree.
  EXPECT_TRUE(store->WasError);
  EXPECT_EQ(store->ErrorMEssage, "Did not read correct number of bytes");
  ASSERT_NE(store->MFTRoot, nullptr);
  EXPECT_GT(store->MFTRoot->SubFoldersNumFiles(), 1000);
}

TEST(MftDump, LyingOrDamagedFilesGiveClearErrors) {
  const std::string record0 = ReadAll(FragmentedDump()).substr(0, 1024);
  // Only the sector size, record size, cluster size and valid length are set; the
  // value-initialised struct leaves the rest zero. The trailing "C" is the drive letter.
  auto volData = [](uint32_t recordSize, uint32_t clusterSize, int64_t validLength) {
    TNTFS_VOLUME_DATA_BUFFER v{};
    v.BytesPerSector = 512;
    v.BytesPerFileRecordSegment = recordSize;
    v.BytesPerCluster = clusterSize;
    v.MftValidDataLength = validLength;
    return std::string("VOLDATA2") + std::string(reinterpret_cast<const char*>(&v), sizeof v) + "C";
  };
  struct Case {
    std::string name, bytes, error;
  } cases[] = {
      {"empty", "", "does not begin with an MFT file record"},
      {"tiny", "FILE0", "does not begin with an MFT file record"},  // shorter than any trailer
      {"trailer-only", volData(1024, 4096, 1024), "does not begin with an MFT file record"},
      {"record-size-0", record0 + volData(0, 4096, 1024), "BytesPerFileRecordSegment = 0"},
      {"record-size-3", record0 + volData(3, 4096, 1024), "BytesPerFileRecordSegment = 3"},
      {"record-size-128k", record0 + volData(131072, 4096, 1024), "BytesPerFileRecordSegment = 131072"},
      {"cluster-size-0", record0 + volData(1024, 0, 1024), "BytesPerCluster = 0"},
      {"cluster-size-1000", record0 + volData(1024, 1000, 1024), "BytesPerCluster = 1000"},
      {"negative-length", record0 + volData(1024, 4096, -1024), "MftValidDataLength"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempDir() + "/bad-" + c.name + ".mft";
    WriteAll(path, c.bytes);
    // Each case must throw an exception whose message contains the expected text.
    try {
      ScanDump(path);
      // This is reached only when ScanDump returns without throwing.
      ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // A valid data length of 2^62 bytes sizes nothing: the reader stops where the file ends.
  const std::string huge = TempDir() + "/bad-huge.mft";
  // 2^62 bytes of 1024-byte records would be 2^52 records, yet the file holds only record 0. The
  // index must therefore be sized by the file.
  WriteAll(huge, record0 + volData(1024, 4096, int64_t{1} << 62));
  auto store = ScanDump(huge);
  EXPECT_EQ(store->ErrorMEssage, "Did not read correct number of bytes");
  EXPECT_LT(store->FFileListIndex.capacity(), 100000u);  // sized by the file, not by 2^52 records
}

TEST(MftDump, RawTableLoaderKeepsItsPathRootedTree) {
  const std::string path = WindowsImage("dfir-unicode.mft");
  TNTFS_FILES store(NameFromBytes(path), false);
  LoadRawMFTFile(store, path);
  store.CalculateDirSizes(true, false, false, false, false);
  // Unlike ScanDump, the raw loader roots the tree at the table file's own path, not at a drive
  // letter.
  EXPECT_EQ(NameToBytes(store.GetFullPath(store.MFTRoot)), path);
  EXPECT_EQ(StoreListing(store).at("Привет/привет.txt").Size, 25u);

  const std::string notTable = TempDir() + "/not-a-table.bin";
  // 4096 'x' bytes do not begin with a FILE record, so the loader must throw.
  WriteAll(notTable, std::string(4096, 'x'));
  TNTFS_FILES other(NameFromBytes(notTable), false);
  EXPECT_THROW(LoadRawMFTFile(other, notTable), std::runtime_error);
}

TEST(MftDump, FileNamePlaceholdersAndExtension) {
  // A fixed time makes every expansion predictable.
  const std::tm t = CalendarTime(2024, 1, 2, 3, 4, 5);
  // %d becomes yyyymmdd and %t becomes hhmmss, at each occurrence. ".mft" is added only when the
  // file name itself has no extension, since a dot in a folder name does not count, and an
  // extension such as ".MFT" is kept as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"c-%d-%t", "c-20240102-030405.mft"},
      {"/dumps/%d/%t.bin", "/dumps/20240102/030405.bin"},
      {"%d%d", "2024010220240102.mft"},
      {"dir.d/name", "dir.d/name.mft"},
      {"plain.MFT", "plain.MFT"},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(ExpandDumpFileName(pattern, t), expected) << pattern;
}

TEST(MftDump, DumpCommandCreatesFoldersAndLeavesNothingBehindOnFailure) {
  const std::string image = Fixture("ntfs", "big-clusters.img");
  // None of these folders exist beforehand, so the dump has to create them.
  const std::string target = TempDir() + "/new/folders/big.mft";
  DumpMFTToFile(NameFromBytes(image), target);
  EXPECT_TRUE(fs::exists(target));

  // An older dump of the same name survives a failed one.
  const std::string notNtfs = TempDir() + "/zeros-for-dump.img";
  // 64 KiB of zeros holds no NTFS boot sector, so the dump fails.
  WriteAll(notNtfs, std::string(1 << 16, '\0'));
  WriteAll(target, "older dump");
  EXPECT_THROW(DumpMFTToFile(NameFromBytes(notNtfs), target), std::runtime_error);
  // A failed dump must not replace a file already at the target path.
  EXPECT_EQ(ReadAll(target), "older dump");
  // Nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(target).parent_path()), fs::directory_iterator()), 1);
}
