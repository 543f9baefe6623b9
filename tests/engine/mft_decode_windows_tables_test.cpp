// Bare tables written by Windows (no volume around them, so sleuthkit cannot read them):
// the tree the decoder builds must hold what those volumes held, as their origin
// documents it (tests/fixtures/windows/README.md).
#include <gtest/gtest.h>

#include <set>

#include "engine/mft/raw_mft_reader.h"
#include "support/mft_tables.h"

using namespace mft_tables;

namespace {

struct TFileSize {
  const char* Path;
  uint64_t Size;
};

struct TTableCase {
  const char* Name;
  uint32_t RecordSize;
  int Folders;  // records in use, the root included
  int Files;    // records in use with a name (the reserved records 12-15 have none)
  std::set<std::string> UserNames;  // every path outside the system's "$" names
  std::vector<TFileSize> Sizes;
  std::vector<const char*> OccupyLessThanTheirSize;  // compressed or sparse
};

const std::set<std::string> kSystemVolumeInformation = {
    "System Volume Information", "System Volume Information/WPSettings.dat",
    "System Volume Information/IndexerVolumeGuid"};

std::set<std::string> With(std::set<std::string> s, std::initializer_list<const char*> more) {
  s.insert(more.begin(), more.end());
  return s;
}

}  // namespace

TEST(MftWindowsTables, TreesHoldWhatTheVolumesHeld) {
  const TTableCase cases[] = {
      {"dfir-compressed_sparse.mft", 1024, 9, 23, With(kSystemVolumeInformation, {"compressed.txt", "sparse"}),
       {{"compressed.txt", 22308}, {"sparse", 1048582}}, {"compressed.txt", "sparse"}},
      {"dfir-unicode.mft", 1024, 10, 22, With(kSystemVolumeInformation, {"Привет", "Привет/привет.txt"}),
       {{"Привет/привет.txt", 25}}, {}},
      {"dfir-4k-large.mft", 4096, 9, 23, With(kSystemVolumeInformation, {"1.txt", "2.txt"}),
       {{"1.txt", 3216}, {"2.txt", 44}}, {}},
  };
  for (const TTableCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = ntfs_images::Fixture("windows", c.Name);
    ASSERT_FALSE(path.empty()) << "fixture missing";
    TNTFS_FILES store(NameFromBytes(path), false);
    LoadRawMFTFile(store, path);
    store.CalculateDirSizes(true, false, false, false, false);
    ASSERT_NE(store.MFTRoot, nullptr);
    EXPECT_EQ(store.FVolData.BytesPerFileRecordSegment, c.RecordSize);
    EXPECT_EQ(store.MFTRoot->SubFoldersNumDirs() + 1, c.Folders);
    EXPECT_EQ(store.MFTRoot->SubFoldersNumFiles(), c.Files);

    std::set<std::string> userNames;
    for (const TStoreName& n : StoreNames(store))
      if (n.Path[0] != '$') userNames.insert(n.Path);
    EXPECT_EQ(userNames, c.UserNames);

    for (const TFileSize& f : c.Sizes) {
      const TMFT_RECORD* r = Find(store, f.Path);
      ASSERT_NE(r, nullptr) << f.Path;
      EXPECT_FALSE(r->IsFolder()) << f.Path;
      EXPECT_EQ(r->FileSize, f.Size) << f.Path;
    }
    // The table does not say its cluster size; the store's 4096 is used. Compressed and
    // sparse files count only the clusters their runs occupy.
    for (const char* p : c.OccupyLessThanTheirSize) {
      const TMFT_RECORD* r = Find(store, p);
      ASSERT_NE(r, nullptr) << p;
      EXPECT_GT(r->AllocSize, 0u) << p;
      EXPECT_LT(r->AllocSize, r->FileSize) << p;
      EXPECT_EQ(r->AllocSize % 4096, 0u) << p;
    }
  }
}
