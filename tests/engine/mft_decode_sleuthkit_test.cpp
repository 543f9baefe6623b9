// The record decoder against sleuthkit, an independent NTFS reader: sleuthkit extracts
// each image's $MFT, the decoder turns it into a tree, and every name, record number,
// size and allocation must be what fls and istat report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "engine/mft/raw_mft_reader.h"
#include "support/mft_tables.h"

using namespace mft_tables;

namespace {

struct TImageCase {
  const char* Folder;  // under tests/fixtures
  const char* Name;
  uint64_t SectorOffset;
};

void PrintTo(const TImageCase& c, std::ostream* os) { *os << c.Folder << "/" << c.Name; }

std::string PrintCase(const testing::TestParamInfo<TImageCase>& info) {
  std::string s = info.param.Name;
  std::replace_if(s.begin(), s.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return s;
}

class MftDecodeAgainstSleuthkit : public testing::TestWithParam<TImageCase> {};

// (path, record number, folder) of every name, as a sorted list with repeats.
using TNameKey = std::tuple<std::string, uint64_t, bool>;

std::string Describe(const std::vector<TNameKey>& keys, size_t limit = 20) {
  std::string s;
  for (size_t i = 0; i < keys.size() && i < limit; ++i)
    s += "  " + std::get<0>(keys[i]) + " #" + std::to_string(std::get<1>(keys[i])) + (std::get<2>(keys[i]) ? " (folder)" : "") + "\n";
  if (keys.size() > limit) s += "  ... " + std::to_string(keys.size() - limit) + " more\n";
  return s;
}

}  // namespace

TEST_P(MftDecodeAgainstSleuthkit, NamesRecordNumbersSizesAndTotalsAgree) {
  ASSERT_TRUE(ntfs_images::HaveTool("fls") && ntfs_images::HaveTool("icat"))
      << "sleuthkit is missing: run scripts/install-deps.sh";
  const TImageCase& c = GetParam();
  const TVolumeImage img{ntfs_images::Fixture(c.Folder, c.Name), c.SectorOffset};
  ASSERT_FALSE(img.Path.empty()) << "fixture missing";
  const uint32_t cluster = ClusterSize(img);
  ASSERT_GT(cluster, 0u);
  const std::string mft = ExtractMFT(img);
  ASSERT_FALSE(mft.empty());

  TNTFS_FILES store(NameFromBytes(mft), false);
  store.FBytesPerCluster = cluster;
  LoadRawMFTFile(store, mft);
  store.CalculateDirSizes(true, false, false, false, false);
  ASSERT_NE(store.MFTRoot, nullptr);
  EXPECT_EQ(store.MFTRoot->RecNo, 5u);

  // The same names in the same folders, each name once; a hard link is one name more.
  // sleuthkit also lists an extension record that carries a name as a file of its own
  // (ntfs-3g moves the $MFT's name into one); that is not a file.
  const TTable table = LoadTable(mft, cluster);
  auto isExtension = [&](uint64_t recno) {
    return recno < table.Count() && Get64(table.Bytes.data() + recno * table.RecordSize + 32) != 0;
  };
  std::vector<TFlsName> fls = FlsNames(img);
  std::erase_if(fls, [&](const TFlsName& n) { return isExtension(n.RecNo); });
  std::set<TNameKey> expected;
  for (const TFlsName& n : fls) expected.emplace(n.Path, n.RecNo, n.Folder);
  std::vector<TNameKey> have;
  for (const TStoreName& n : StoreNames(store)) have.emplace_back(n.Path, n.Rec->RecNo, n.Rec->IsFolder());
  std::sort(have.begin(), have.end());
  std::vector<TNameKey> missing, extra, repeated;
  std::set_difference(expected.begin(), expected.end(), have.begin(), have.end(), std::back_inserter(missing));
  std::set_difference(have.begin(), have.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  for (size_t i = 1; i < have.size(); ++i)
    if (have[i] == have[i - 1]) repeated.push_back(have[i]);
  EXPECT_TRUE(missing.empty()) << "names fls lists that the store lacks:\n" << Describe(missing);
  EXPECT_TRUE(extra.empty()) << "names the store has that fls does not list:\n" << Describe(extra);
  EXPECT_TRUE(repeated.empty()) << "names listed twice:\n" << Describe(repeated);

  // Every name of a file shares its sizes; exactly one of them counts its clusters.
  std::map<uint64_t, std::vector<const TMFT_RECORD*>> names;
  for (const TStoreName& n : StoreNames(store))
    if (!n.Rec->IsFolder()) names[n.Rec->RecNo].push_back(n.Rec);
  for (const auto& [recno, recs] : names) {
    SCOPED_TRACE("record " + std::to_string(recno));
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](auto* r) { return !r->DoNotCountFlag; }), 1);
    for (const TMFT_RECORD* r : recs) {
      EXPECT_EQ(r->FileSize, recs[0]->FileSize);
      EXPECT_EQ(r->AllocSize, recs[0]->AllocSize);
    }
  }

  // Logical sizes from fls's line for the unnamed data (istat's where a file has none);
  // allocations from istat, asked about every file whose allocation is more than its
  // size rounded up to clusters or less, and about an even spread of the others: one
  // istat call per file would take minutes on the larger images.
  std::map<uint64_t, uint64_t> flsSize;
  for (const TFlsName& n : fls)
    if (!n.Folder && !n.Stream) flsSize[n.RecNo] = n.Size;
  std::set<uint64_t> ask;
  size_t plain = 0;
  const size_t stride = std::max<size_t>(1, names.size() / 100);
  for (const auto& [recno, recs] : names) {
    const auto it = flsSize.find(recno);
    const uint64_t rounded = it == flsSize.end() ? 0 : (it->second + cluster - 1) / cluster * cluster;
    const bool plainFile = it != flsSize.end() && (recs[0]->AllocSize == rounded || (it->second < 1024 && recs[0]->AllocSize == 0));
    if (!plainFile || plain++ % stride == 0) ask.insert(recno);
  }
  const std::map<uint64_t, TIstatSizes> istat = IstatSizes(img, ask);
  uint64_t expectedSize = 0, expectedAlloc = 0;
  for (const auto& [recno, recs] : names) {
    SCOPED_TRACE("record " + std::to_string(recno));
    const auto it = istat.find(recno);
    const auto fs = flsSize.find(recno);
    const uint64_t size = fs != flsSize.end() ? fs->second : it != istat.end() ? it->second.Size : 0;
    EXPECT_EQ(recs[0]->FileSize, size);
    expectedSize += size * recs.size();
    if (it == istat.end()) {
      expectedAlloc += recs[0]->AllocSize;  // not asked: the store's, for the totals
      continue;
    }
    EXPECT_EQ(it->second.Size, size);
    const uint64_t alloc = it->second.Clusters * cluster;
    if (recno == 0) {
      // The table keeps spare clusters past its data, which istat does not list.
      EXPECT_GE(recs[0]->AllocSize, alloc);
      EXPECT_EQ(recs[0]->AllocSize % cluster, 0u);
      expectedAlloc += recs[0]->AllocSize;
    } else {
      EXPECT_EQ(recs[0]->AllocSize, alloc);
      expectedAlloc += alloc;
    }
  }

  // Folder totals over the whole tree: every name's size, each file's clusters once.
  const TMFT_RECORD& root = *store.MFTRoot;
  const auto files = std::count_if(expected.begin(), expected.end(), [](auto& k) { return !std::get<2>(k); });
  EXPECT_EQ(root.SubFoldersNumFiles(), files);
  EXPECT_EQ(root.SubFoldersNumDirs(), static_cast<int64_t>(expected.size()) - files);
  EXPECT_EQ(root.SubFoldersTotSize(), expectedSize);
  EXPECT_EQ(root.SubFoldersTotSizeAlloc(), expectedAlloc);
}

INSTANTIATE_TEST_SUITE_P(Images, MftDecodeAgainstSleuthkit,
                         testing::Values(TImageCase{"ntfs", "features.img", 0},
                                         TImageCase{"ntfs", "fragmented.img", 0},
                                         TImageCase{"ntfs", "big-clusters.img", 0},
                                         TImageCase{"ntfs", "mft-fragmented.img", 0},
                                         TImageCase{"ntfs", "ext-before-base.img", 0},
                                         TImageCase{"windows", "dissect-ntfs.bin", 0},
                                         TImageCase{"windows", "dfir-ntfs_index.raw", 128}),
                         PrintCase);
