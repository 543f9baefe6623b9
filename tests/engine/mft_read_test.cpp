// Reading whole MFTs from NTFS images: what the store builds must agree with sleuthkit
// (an independent NTFS reader) name for name and size for size, whatever way the
// records were read.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "base/fold_table.h"
#include "platform/ntfs_volume.h"
#include "support/ntfs_images.h"
#include "support/test_requirements.h"

using namespace ntfs_images;

namespace {

struct TImage {
  const char* folder;  // under tests/fixtures, or "windows" for the Windows-made data
  const char* name;
  uint64_t sectorOffset;  // where the file system starts, in 512-byte sectors
};

// The images every reading test runs on: made by Windows, and made by mkntfs/ntfs-3g
// with hard links, extension records before their bases, a fragmented $MFT whose runs
// continue in an extension record, 4 KiB records with 64 KiB clusters.
const TImage kImages[] = {
    {"windows", "dissect-ntfs.bin", 0},     {"windows", "dfir-ntfs_index.raw", 128},
    {"ntfs", "features.img", 0},            {"ntfs", "fragmented.img", 0},
    {"ntfs", "mft-fragmented.img", 0},      {"ntfs", "big-clusters.img", 0},
    {"ntfs", "ext-before-base.img", 0},
};

std::string ImagePath(const TImage& img) {
  return std::string(img.folder) == "windows" ? WindowsImage(img.name) : Fixture(img.folder, img.name);
}

std::unique_ptr<TNTFS_FILES> OpenVolume(const std::string& path, bool single = false, uint64_t sectorOffset = 0) {
  return std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(path), single, sectorOffset * 512);
}

std::unique_ptr<TNTFS_FILES> Scan(const std::string& path, bool single = false, uint64_t sectorOffset = 0) {
  auto store = OpenVolume(path, single, sectorOffset);
  store->ProcessMFTRecords();
  store->CalculateDirSizes(true, false, false, false, false);
  return store;
}

// Everything a scan decides about an entry, to compare two ways of reading.
using TFull = std::map<std::string, std::tuple<uint64_t, uint64_t, uint32_t, bool, double, uint64_t>>;
TFull FullListing(const TNTFS_FILES& store) {
  TFull out;
  for (const TMFT_RECORD* r : store.FFileList)
    if (r)
      out[NameToBytes(store.GetFullPath(r))] = {r->FileSize, r->AllocSize, r->DOSAttrib,
                                                r->DoNotCountFlag, r->ModifiedDate, r->RecNo};
  return out;
}

// Every entry but the root reaches the root through its parents.
bool TreeIsConsistent(const TNTFS_FILES& store) {
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r || r == store.MFTRoot) continue;
    const TMFT_RECORD* a = r->ParentMFTRec;
    int steps = 0;
    while (a && a != store.MFTRoot && steps++ < 100000) a = a->ParentMFTRec;
    if (a != store.MFTRoot || !r->Filename) return false;
  }
  return store.MFTRoot && store.MFTRoot->ParentMFTRec == nullptr;
}

}  // namespace

TEST(MftRead, EveryImageAgreesWithSleuthkitInBlockAndSingleRecordMode) {
  if (!HaveTool("fls")) SKIP_OR_FAIL_IN_CI("sleuthkit's fls is not installed");
  for (const TImage& img : kImages) {
    SCOPED_TRACE(img.name);
    const std::string path = ImagePath(img);
    ASSERT_FALSE(path.empty()) << "fixture missing";
    auto blocks = Scan(path, false, img.sectorOffset);
    ASSERT_FALSE(blocks->WasError) << blocks->ErrorMEssage;
    EXPECT_FALSE(blocks->FUseReadMFTFunction);
    const TListing fls = FlsListing(path, img.sectorOffset);
    ASSERT_GT(fls.size(), 10u);
    EXPECT_EQ(CompareListings(fls, StoreListing(*blocks), FlsText(path, img.sectorOffset)), "");
    // An unmounted image is rooted at its own path, with "/" between names.
    EXPECT_EQ(NameToBytes(blocks->GetFullPath(blocks->MFTRoot)), std::filesystem::absolute(path).string());

    auto single = Scan(path, true, img.sectorOffset);
    ASSERT_FALSE(single->WasError) << single->ErrorMEssage;
    EXPECT_TRUE(FullListing(*single) == FullListing(*blocks)) << "single-record read differs";
  }
}

TEST(MftRead, HardLinksShareSizesAndCountTheirClustersOnce) {
  // Images and how many files in each have more than one name.
  const std::pair<const char*, int> cases[] = {
      {"big-clusters.img", 1}, {"features.img", 2}, {"ext-before-base.img", 1}};
  for (const auto& [name, expectedLinked] : cases) {
    SCOPED_TRACE(name);
    auto store = Scan(Fixture("ntfs", name));
    std::map<uint64_t, std::vector<const TMFT_RECORD*>> byRecord;
    uint64_t counted = 0;
    for (const TMFT_RECORD* r : store->FFileList) {
      if (!r || r->IsFolder()) continue;
      byRecord[r->RecNo].push_back(r);
      if (!r->DoNotCountFlag) counted += r->AllocSize;
    }
    int linked = 0;
    for (const auto& [recno, names] : byRecord) {
      if (names.size() < 2) continue;
      ++linked;
      EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto* r) { return !r->DoNotCountFlag; }), 1) << recno;
      for (const TMFT_RECORD* r : names) {
        EXPECT_EQ(r->FileSize, names[0]->FileSize) << recno;
        EXPECT_EQ(r->AllocSize, names[0]->AllocSize) << recno;
      }
    }
    EXPECT_GE(linked, expectedLinked);
    EXPECT_EQ(store->MFTRoot->SubFoldersTotSizeAlloc(), counted);
  }
  // 200,000 bytes in 64 KiB clusters.
  auto store = Scan(Fixture("ntfs", "big-clusters.img"));
  auto it = std::find_if(store->FFileList.begin(), store->FFileList.end(), [&](auto* r) {
    return r && NameToBytes(store->GetFullPath(r)).ends_with("/link.bin");
  });
  ASSERT_NE(it, store->FFileList.end());
  EXPECT_EQ((*it)->AllocSize, 4u * 65536);
  EXPECT_EQ(store->FVolData.BytesPerFileRecordSegment, 4096u);
  EXPECT_EQ(store->FVolData.BytesPerCluster, 65536u);
}

TEST(MftRead, ExtensionRecordsBeforeTheirBaseAreMergedAfterThePass) {
  const std::string path = Fixture("ntfs", "ext-before-base.img");
  // The fixture really has them: records whose base record comes later in the table.
  TNtfsVolume volume(path);
  std::vector<uint8_t> rec(volume.VolumeData().BytesPerFileRecordSegment);
  int early = 0;
  for (uint64_t r = 16; r < 127; ++r)
    if (volume.ReadFileRecord(r, rec.data()) && (ntfs::Get64(rec.data() + 32) & RECNO_MASK) == 127) ++early;
  ASSERT_GE(early, 2);

  auto store = Scan(path);
  int names = 0, counted = 0;
  for (const TMFT_RECORD* r : store->FFileList) {
    if (!r || r->RecNo != 127) continue;
    ++names;
    counted += !r->DoNotCountFlag;
    EXPECT_EQ(r->FileSize, 6000u);
    EXPECT_EQ(r->AllocSize, 8192u);
  }
  EXPECT_EQ(names, 41);  // target.bin and its 40 further names
  EXPECT_EQ(counted, 1);
  EXPECT_TRUE(store->FOOSFileList.empty());
}

TEST(MftRead, FragmentedMftIsReadInBlocksThatNeverCrossAnExtent) {
  auto store = OpenVolume(Fixture("ntfs", "mft-fragmented.img"));
  ASSERT_GT(store->FMFTExtents.size(), 50u);
  const uint64_t rs = store->FVolData.BytesPerFileRecordSegment, cs = store->FVolData.BytesPerCluster;
  const uint64_t n = static_cast<uint64_t>(store->FVolData.MftValidDataLength) / rs;
  // Every record has a position, and the records said to follow contiguously lie in
  // the same extent as the first. With 512-byte clusters a record can straddle two
  // extents; it has a position but no whole record follows contiguously (it is read on
  // its own).
  int straddling = 0;
  auto extentOf = [&](uint64_t vcn) {
    return std::find_if(store->FMFTExtents.begin(), store->FMFTExtents.end(), [&](const TMFT_EXTENTS& e) {
      return static_cast<uint64_t>(e.VCNStart) <= vcn && vcn < static_cast<uint64_t>(e.VCNStart + e.VCNLength);
    });
  };
  for (uint64_t r = 0; r < n; ++r) {
    auto pos = store->RecordPosFromExtents(r);
    ASSERT_TRUE(pos) << r;
    const uint64_t vcnFirst = r * rs / cs;
    auto x = extentOf(vcnFirst);
    ASSERT_NE(x, store->FMFTExtents.end());
    if (pos->Count == 0) {
      ++straddling;
      EXPECT_NE(extentOf((r * rs + rs - 1) / cs), x) << r;
      continue;
    }
    const uint64_t last = r + pos->Count - 1;
    ASSERT_LT((last * rs + rs - 1) / cs, static_cast<uint64_t>(x->VCNStart + x->VCNLength)) << r;
  }
  EXPECT_GT(straddling, 0);
  // The runs of the $MFT's own record agree where they reach; they do not reach the
  // part that its extension record maps, as the attribute list naming that record is
  // not resident here. Only the extents know the whole table.
  uint64_t viaRuns = 0;
  for (uint64_t r = 0; r < n; ++r) {
    auto a = store->RecordPosFromExtents(r), b = store->RecordPosFromRuns(r);
    if (!b) continue;
    ++viaRuns;
    ASSERT_EQ(a->Position, b->Position) << r;
  }
  EXPECT_GT(viaRuns, 100u);
  EXPECT_LT(viaRuns, n);
}

TEST(MftRead, RecordsBeyondEveryExtentAreReadOneAtATime) {
  const std::string path = Fixture("ntfs", "mft-fragmented.img");
  auto full = Scan(path);
  auto store = OpenVolume(path);
  // Without the later extents (nor runs to fall back to), the reader must find the
  // rest of the table record by record.
  store->FMFTExtents.resize(store->FMFTExtents.size() / 2);
  store->ProcessMFTRecords();
  store->CalculateDirSizes(true, false, false, false, false);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_TRUE(store->FUseReadMFTFunction);
  EXPECT_TRUE(FullListing(*store) == FullListing(*full));
}

TEST(MftRead, CancelMidScanLeavesAConsistentPartialTree) {
  const std::string path = Fixture("ntfs", "mft-fragmented.img");
  const size_t all = Scan(path)->FFileList.size();
  auto store = OpenVolume(path);
  std::vector<int> percents;
  store->OnProgress = [&](int, int percent, int64_t, int64_t) {
    percents.push_back(percent);
    store->CancelProcess();
  };
  store->ProcessMFTRecords();
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  store->CalculateDirSizes(true, false, false, false, false);
  size_t entries = 0;
  int files = 0;
  for (const TMFT_RECORD* r : store->FFileList) {
    entries += r != nullptr;
    files += r && !r->IsFolder();
  }
  EXPECT_GT(entries, 10u);
  EXPECT_LT(entries, all / 2);
  EXPECT_TRUE(TreeIsConsistent(*store));
  EXPECT_EQ(store->MFTRoot->SubFoldersNumFiles(), files);
  EXPECT_TRUE(store->FOOSFileList.empty());
  ASSERT_GE(percents.size(), 3u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

TEST(MftRead, ProgressRisesToOneHundredWithTheFinalCounts) {
  auto store = OpenVolume(Fixture("ntfs", "mft-fragmented.img"));
  std::vector<std::tuple<int, int64_t, int64_t>> calls;
  store->index = 3;
  store->OnProgress = [&](int index, int percent, int64_t files, int64_t dirs) {
    EXPECT_EQ(index, 3);
    calls.emplace_back(percent, files, dirs);
  };
  store->ProcessMFTRecords();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), std::make_tuple(0, int64_t{0}, int64_t{0}));
  EXPECT_EQ(std::get<0>(calls.back()), 100);
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(std::get<0>(calls[i]), std::get<0>(calls[i - 1]));
}

TEST(MftRead, EntriesAtAnyDepthBelowTheRootAreKeptAndCounted) {
  const std::string path = Fixture("ntfs", "deep.img");
  ASSERT_FALSE(path.empty()) << "fixture missing";
  auto store = Scan(path);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  // The image holds deep/d0/d1/.../d299/bottom.txt: d<k> is k+2 levels below the root.
  size_t deepest = 0;
  const TMFT_RECORD* bottom = nullptr;
  for (const TMFT_RECORD* r : store->FFileList) {
    if (!r) continue;
    const std::string p = NameToBytes(store->GetFullPath(r));
    const size_t levels = static_cast<size_t>(std::count(p.begin(), p.end(), '/')) -
                          static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
    deepest = std::max(deepest, levels);
    if (p.ends_with("/d299/bottom.txt")) bottom = r;
  }
  EXPECT_EQ(deepest, 302u);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->FileSize, 17u);
  EXPECT_TRUE(TreeIsConsistent(*store));
  // Its size and the 301 folders above it reach the root's totals.
  const TMFT_RECORD* deep = bottom;
  while (deep->ParentMFTRec != store->MFTRoot) deep = deep->ParentMFTRec;
  EXPECT_EQ(NameToBytes(deep->Filename), "deep");
  EXPECT_EQ(deep->SubFoldersNumDirs(), 300);
  EXPECT_EQ(deep->SubFoldersNumFiles(), 1);
  EXPECT_EQ(deep->SubFoldersTotSize(), 17u);
  EXPECT_EQ(deep->SubFoldersTotSizeAlloc(), 0u);  // resident data
}

namespace {

// Where an image keeps its $UpCase data: the table begins with the identity up to 'a',
// which the table maps to 'A'.
size_t UpcaseOffset(const std::string& image) {
  std::ifstream in(image, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string start;
  for (char16_t c = 0; c <= u'a'; ++c) {
    const char16_t v = c == u'a' ? u'A' : c;
    start += static_cast<char>(v & 0xFF);
    start += static_cast<char>(v >> 8);
  }
  return bytes.find(start);
}

}  // namespace

// Each volume's names compare through its own $UpCase: opening one leaves the table
// every other store compares with alone, and volumes with the same $UpCase share one.
TEST(MftRead, EachVolumeComparesNamesThroughItsOwnUpcaseTable) {
  const std::string plain = Fixture("ntfs", "features.img");
  // A copy whose $UpCase leaves the Cyrillic я as it is instead of mapping it to Я.
  const std::string patched = TempDir() + "/upcase-patched.img";
  std::filesystem::copy_file(plain, patched, std::filesystem::copy_options::overwrite_existing);
  const size_t upcase = UpcaseOffset(patched);
  ASSERT_NE(upcase, std::string::npos);
  {
    std::fstream f(patched, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(upcase + 2 * 0x44F));
    f.write("\x4F\x04", 2);
  }
  std::vector<char16_t> before(65536);
  for (size_t c = 0; c < before.size(); ++c) before[c] = FoldChar(static_cast<char16_t>(c));

  auto a = OpenVolume(plain), b = OpenVolume(Fixture("ntfs", "big-clusters.img")), c = OpenVolume(patched);
  EXPECT_EQ(&a->FoldTable(), &b->FoldTable());  // the same mkntfs wrote both tables
  EXPECT_NE(&a->FoldTable(), &c->FoldTable());
  EXPECT_EQ(a->FoldTable().CompareNames(u"я", u"Я"), 0);
  EXPECT_NE(c->FoldTable().CompareNames(u"я", u"Я"), 0);
  for (size_t k = 0; k < before.size(); ++k) ASSERT_EQ(FoldChar(static_cast<char16_t>(k)), before[k]) << k;

  // A folder cut out of the volume's read compares the way the volume does.
  c->ProcessMFTRecords();
  c->CalculateDirSizes(true, false, false, false, false);
  TNTFS_FILES folder(SubtreeSource, *c, c->MFTRoot, u"/copy", u'/');
  EXPECT_EQ(&folder.FoldTable(), &c->FoldTable());
  // Stores that read no volume use the process-wide table.
  EXPECT_EQ(&TNTFS_FILES::CreateSlow(u"/tmp")->FoldTable(), &ProcessFoldTable());
}

TEST(MftRead, OpeningErrorsNameTheVolumeAndTheReason) {
  const std::string dir = TempDir() + "/errors";
  std::filesystem::create_directories(dir);
  const std::string notNtfs = dir + "/zeros.img";
  std::ofstream(notNtfs) << std::string(1 << 16, '\0');
  // The first 64 KiB of a real image: the boot sector claims more than the file holds.
  const std::string cut = dir + "/cut.img";
  std::filesystem::copy_file(Fixture("ntfs", "big-clusters.img"), cut, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(cut, 1 << 16);
  struct Case {
    std::string source, message;
  } cases[] = {
      {dir + "/missing.img", "Could not open volume " + dir + "/missing.img, Error: "},
      {dir, "Could not open volume " + dir + ", Error: " + dir + " is a folder but not a mount point"},
      {notNtfs, "Could not get volume data for " + notNtfs + ", Error: boot sector field OEMID"},
      {cut, "Could not get volume data for " + cut + ", Error: boot sector field NumberSectors"},
  };
  for (const Case& c : cases) {
    try {
      OpenVolume(c.source);
      ADD_FAILURE() << c.source << " opened";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(MftRead, MountedVolumeIsRootedAtItsMountPointAndItsPathsAreReal) {
  if (::geteuid() != 0 || !HaveTool("ntfs-3g") || !std::filesystem::exists("/dev/fuse"))
    SKIP_OR_FAIL_IN_CI("needs root and FUSE to mount an image");
  const std::string image = Fixture("ntfs", "big-clusters.img");
  const std::string mnt = TempDir() + "/mnt";
  std::filesystem::create_directories(mnt);
  int status = 0;
  RunCapture("ntfs-3g -o ro " + ShellQuote(image) + " " + ShellQuote(mnt) + " 2>&1", &status);
  if (status != 0) SKIP_OR_FAIL_IN_CI("ntfs-3g could not mount the image here");
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};

  // By its mount point, and by its image file: both are rooted where it is mounted.
  for (const std::string& source : {mnt, image}) {
    auto store = Scan(source);
    ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
    EXPECT_EQ(NameToBytes(store->GetFullPath(store->MFTRoot)), mnt);
    int files = 0;
    for (const TMFT_RECORD* r : store->FFileList) {
      if (!r || r->IsFolder() || r->Filename[0] == u'$') continue;
      const std::string p = NameToBytes(store->GetFullPath(r));
      ASSERT_TRUE(std::filesystem::exists(p)) << p;
      EXPECT_EQ(std::filesystem::file_size(p), r->FileSize) << p;
      ++files;
    }
    EXPECT_EQ(files, 4);
  }
}

TEST(MftRead, BlockDeviceIsReadLikeItsImage) {
  if (::geteuid() != 0 || !HaveTool("losetup")) SKIP_OR_FAIL_IN_CI("needs root for a loop device");
  const std::string image = Fixture("ntfs", "big-clusters.img");
  int status = 0;
  std::string dev = RunCapture("losetup -r -f --show " + ShellQuote(image) + " 2>/dev/null", &status);
  if (status != 0 || dev.empty()) SKIP_OR_FAIL_IN_CI("no loop device available");
  dev.erase(dev.find_last_not_of('\n') + 1);
  struct Detach {
    std::string dev;
    ~Detach() { RunCapture("losetup -d " + ShellQuote(dev)); }
  } detach{dev};
  auto fromDevice = Scan(dev);
  ASSERT_FALSE(fromDevice->WasError) << fromDevice->ErrorMEssage;
  EXPECT_EQ(NameToBytes(fromDevice->GetFullPath(fromDevice->MFTRoot)), dev);
  EXPECT_TRUE(StoreListing(*fromDevice) == StoreListing(*Scan(image)));
}
