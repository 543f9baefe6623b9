// How decoding and merging treat the awkward parts of real tables: hard links, short
// names, extension records (also before their base record), children before their
// folders, the root's name, and the sizes of resident, sparse, compressed and
// multi-stream files. The tables are the fixture images' own, extracted by sleuthkit;
// where a case needs records in another order, real records are moved to free slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/mft_tables.h"

using namespace mft_tables;

namespace {

class MftDecodeEdges : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ntfs_images::HaveTool("icat")) << "sleuthkit is missing: run scripts/install-deps.sh";
    features = FixtureTable("ntfs", "features.img");
    ASSERT_GT(features.Count(), 3000u);
    ASSERT_EQ(features.ClusterSize, 4096u);
  }

  static std::unique_ptr<TNTFS_FILES> Decode(const TTable& t, const std::function<void()>& afterMainPass = {},
                                             TNTFS_FILES* into = nullptr) {
    auto store = std::make_unique<TNTFS_FILES>(u"/vol", false);
    TNTFS_FILES& s = into ? *into : *store;
    s.FRootName = u"/vol";
    FeedTable(s, t, afterMainPass);
    s.CalculateDirSizes(true, false, false, false, false);
    return store;
  }

  static uint64_t RecNoOf(const TNTFS_FILES& store, const std::string& path) {
    const TMFT_RECORD* r = Find(store, path);
    EXPECT_NE(r, nullptr) << path;
    return r ? r->RecNo : 0;
  }

  // Moves record `from` to the free slot `to`: the slot gets the bytes, `from` is left
  // as a record not in use.
  static void MoveRecord(TTable& t, uint64_t from, uint64_t to) {
    ASSERT_FALSE(t.InUse(to)) << to;
    std::memcpy(t.Record(to), t.Record(from), t.RecordSize);
    Put32(t.Record(to) + 44, static_cast<uint32_t>(to));  // the record's own number
    Put16(t.Record(from) + 22, 0);
  }

  TTable features;
};

}  // namespace

TEST_F(MftDecodeEdges, HardLinksShareSizesAndOnlyOneNameCountsTheClusters) {
  auto store = Decode(features);
  struct Case {
    std::vector<std::string> names;
    uint64_t size, alloc;
  } cases[] = {
      // One file, four names in three folders.
      {{"links-a/shared.bin", "links-a/same-folder-link.bin", "links-b/shared-link.bin", "links-c/deeper/also.bin"},
       10000, 3 * 4096},
      // Thirty-one names, most of them in extension records, in two folders.
      {{"manylinks/target.bin", "manylinks/a-rather-long-hard-link-name-number-01.bin",
        "links-b/a-rather-long-hard-link-name-number-00.bin", "links-b/a-rather-long-hard-link-name-number-27.bin"},
       6000, 2 * 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    const uint64_t recno = RecNoOf(*store, c.names[0]);
    for (const std::string& n : c.names) {
      const TMFT_RECORD* r = Find(*store, n);
      ASSERT_NE(r, nullptr) << n;
      EXPECT_EQ(r->RecNo, recno) << n;
      EXPECT_EQ(r->FileSize, c.size) << n;
      EXPECT_EQ(r->AllocSize, c.alloc) << n;
    }
    int names = 0, counted = 0;
    for (const TStoreName& n : StoreNames(*store))
      if (n.Rec->RecNo == recno) ++names, counted += !n.Rec->DoNotCountFlag;
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(names, c.names[0] == "manylinks/target.bin" ? 31 : 4);
  }
  // Folder totals: every name adds its size, the clusters are added once.
  const TMFT_RECORD* a = Find(*store, "links-a");
  EXPECT_EQ(a->ThisFolderNumFiles(), 2);
  EXPECT_EQ(a->ThisFolderTotSize(), 20000u);
  uint64_t alloc = 0;
  for (const char* f : {"links-a", "links-c/deeper"}) alloc += Find(*store, f)->ThisFolderTotSizeAlloc();
  const TMFT_RECORD* inB = Find(*store, "links-b/shared-link.bin");
  alloc += inB->DoNotCountFlag ? 0 : inB->AllocSize;
  EXPECT_EQ(alloc, 3u * 4096);
}

TEST_F(MftDecodeEdges, ShortNameAttributeGivesNoEntryOfItsOwn) {
  auto store = Decode(features);
  // The records really carry a separate DOS-namespace name.
  const uint64_t recno = RecNoOf(*store, "short/LongFileNameExample.txt");
  int dosNames = 0;
  for (const TAttr& a : Attributes(features.Record(recno), features.RecordSize))
    if (a.Type == 0x30) dosNames += features.Record(recno)[a.Pos + Get16(features.Record(recno) + a.Pos + 20) + 65] == 2;
  EXPECT_EQ(dosNames, 1);

  const TMFT_RECORD* folder = Find(*store, "short");
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> children;
  for (const TMFT_RECORD* c : folder->Children()) children.push_back(NameToBytes(std::u16string(c->Filename, NameLength(*c))));
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"Another Long Name.dat", "LongFileNameExample.txt"}));
  EXPECT_EQ(Find(*store, "short/LONGFI~1.TXT"), nullptr);
  EXPECT_EQ(Find(*store, "short/ANOTHE~1.DAT"), nullptr);
}

TEST_F(MftDecodeEdges, ClustersInExtensionRecordsCount) {
  TTable fragmented = FixtureTable("ntfs", "fragmented.img");
  ASSERT_EQ(fragmented.ClusterSize, 1024u);
  struct Case {
    TTable* table;
    const char* path;
    uint64_t size, alloc;
  } cases[] = {
      {&fragmented, "frag/fragmented.bin", 200 * 1024, 200 * 1024},  // ~200 runs
      {&features, "sparse/holes.bin", 299 * 8192 + 4096, 300 * 4096},  // 300 runs and 299 holes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto store = Decode(*c.table);
    const TMFT_RECORD* r = Find(*store, c.path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FileSize, c.size);
    EXPECT_EQ(r->AllocSize, c.alloc);
    // Without its extension records the file holds fewer clusters: they did count.
    TTable cut = *c.table;
    const std::vector<uint64_t> ext = ExtensionRecords(cut, r->RecNo);
    ASSERT_FALSE(ext.empty());
    for (uint64_t e : ext) Put16(cut.Record(e) + 22, 0);
    auto without = Decode(cut);
    const TMFT_RECORD* w = Find(*without, c.path);
    if (w) {
      EXPECT_LT(w->AllocSize, c.alloc);
    }
  }
}

TEST_F(MftDecodeEdges, ExtensionRecordsBeforeTheirBaseAreParkedAndMerged) {
  TTable fragmented = FixtureTable("ntfs", "fragmented.img");
  struct Case {
    TTable* table;
    std::vector<const char*> files;  // whose extension records move below their base
  } cases[] = {
      {&features, {"manylinks/target.bin", "sparse/holes.bin"}},  // names; runs
      {&fragmented, {"frag/fragmented.bin"}},                       // runs and the name
  };
  for (const Case& c : cases) {
    auto clean = Decode(*c.table);
    TTable moved = *c.table;
    std::vector<uint64_t> slots = FreeSlots(moved, 27, 64);
    size_t used = 0;
    for (const char* f : c.files) {
      const uint64_t base = RecNoOf(*clean, f);
      for (uint64_t e : ExtensionRecords(moved, base)) {
        ASSERT_LT(used, slots.size());
        ASSERT_LT(slots[used], base);
        MoveRecord(moved, e, slots[used++]);
      }
    }
    ASSERT_GT(used, 0u);
    size_t parked = 0;
    TNTFS_FILES store(u"/vol", false);
    Decode(moved, [&] { parked = store.FOOSFileList.size(); }, &store);
    EXPECT_EQ(parked, used);
    EXPECT_TRUE(store.FOOSFileList.empty());
    EXPECT_EQ(ListingDiff(Listing(store), Listing(*clean)), "");
  }
}

TEST_F(MftDecodeEdges, TableWhoseNameLivesInAnExtensionRecordKeepsItsSize) {
  // ntfs-3g moved the $MFT's only name into extension record 16 of this table.
  TTable t = FixtureTable("ntfs", "mft-fragmented.img");
  ASSERT_GT(t.Count(), 16u);
  ASSERT_EQ(FindAttr(t.Record(0), t.RecordSize, 0x30), std::string::npos);
  ASSERT_EQ(Get64(t.Record(16) + 32) & RECNO_MASK, 0u);
  auto store = Decode(t);
  const TMFT_RECORD* m = Find(*store, "$MFT");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->RecNo, 0u);
  EXPECT_EQ(m->FileSize, t.Bytes.size());
  EXPECT_GE(m->AllocSize, t.Bytes.size());
  EXPECT_FALSE(m->DoNotCountFlag);
  EXPECT_EQ(store->MFTRoot->RecNo, 5u);
}

TEST_F(MftDecodeEdges, ChildBeforeItsFolderGetsAPlaceholderThatBecomesTheFolder) {
  auto clean = Decode(features);
  TTable t = features;
  // A file moved below its folder's number, and a folder moved past the table's end
  // (a table may grow), so that its subfolder and that subfolder's file come first.
  const uint64_t tiny = RecNoOf(*clean, "small/tiny.txt"), small = RecNoOf(*clean, "small");
  const uint64_t slot = FreeSlots(t, 27, 64).at(0);
  ASSERT_LT(slot, small);
  MoveRecord(t, tiny, slot);
  const uint64_t linksC = RecNoOf(*clean, "links-c"), deeper = RecNoOf(*clean, "links-c/deeper");
  const uint64_t end = t.Count();
  t.Bytes.resize(t.Bytes.size() + t.RecordSize);
  MoveRecord(t, linksC, end);
  uint8_t* d = t.Record(deeper);
  const size_t fn = FindAttr(d, t.RecordSize, 0x30);
  uint8_t* parentRef = d + fn + Get16(d + fn + 20);
  Put64(parentRef, (Get64(parentRef) & ~RECNO_MASK) | end);

  auto store = Decode(t);
  TListing want = Listing(*clean);
  want["small/tiny.txt"].RecNo = slot;
  want["links-c"].RecNo = end;
  EXPECT_EQ(ListingDiff(Listing(*store), want), "");
  // The placeholders were completed in place: no nameless folder is left over, and the
  // children point at the folders that now carry the names.
  size_t folders = 0;
  for (const TMFT_RECORD* r : store->FDirList)
    if (r) {
      ++folders;
      EXPECT_NE(r->Filename, nullptr) << r->RecNo;
    }
  EXPECT_EQ(folders, std::count_if(clean->FDirList.begin(), clean->FDirList.end(), [](auto* r) { return r != nullptr; }));
  EXPECT_EQ(Find(*store, "small/tiny.txt")->ParentMFTRec, store->DirEntry(small));
  EXPECT_EQ(Find(*store, "links-c/deeper")->ParentMFTRec, store->DirEntry(end));
}

TEST_F(MftDecodeEdges, RootIsNamedAfterTheDriveUnlessARootNameIsGiven) {
  struct Case {
    std::u16string rootName;
    char16_t driveLetter, delimiter;
    std::u16string rootPath, filePath;
  } cases[] = {
      {u"", u'C', u'\\', u"C:\\", u"C:\\small\\tiny.txt"},
      {u"", u'D', u'\\', u"D:\\", u"D:\\small\\tiny.txt"},
      {u"/mnt/win", u'C', u'/', u"/mnt/win", u"/mnt/win/small/tiny.txt"},
  };
  for (const Case& c : cases) {
    TNTFS_FILES store(u"x", false);
    store.FDriveLetter = c.driveLetter;
    store.FRootName = c.rootName;
    store.SetPathDelimiter(c.delimiter);
    FeedTable(store, features);
    ASSERT_NE(store.MFTRoot, nullptr);
    EXPECT_EQ(store.MFTRoot->RecNo, 5u);
    EXPECT_EQ(store.GetFullPath(store.MFTRoot), c.rootPath);
    const TMFT_RECORD* tiny = nullptr;
    for (const TMFT_RECORD* r : store.FFileList)
      if (r && r->Filename && std::u16string(r->Filename) == u"tiny.txt") tiny = r;
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(store.GetFullPath(tiny), c.filePath);
  }
}

TEST_F(MftDecodeEdges, SizesOfResidentSparseCompressedAndMultiStreamFiles) {
  auto store = Decode(features);
  constexpr uint64_t C = 4096;
  struct Case {
    const char* path;
    uint64_t size, alloc;
  } cases[] = {
      {"small/tiny.txt", 10, 0},  // resident data occupies no cluster
      {"small/resident-600.txt", 600, 0},
      {"small/empty.txt", 0, 0},
      {"small/nonresident-5000.txt", 5000, 2 * C},
      {"streams/ads.txt", 5, 5 * C},  // resident data; a 20000-byte stream's clusters
      {"streams/both-big.bin", 8192, 2 * C + 4 * C},  // data and a 12345-byte stream
      {"sparse/sparse.bin", 5 * 1024 * 1024 + 3, C},  // one cluster after a 5 MiB hole
      {"compressed/random.bin", 70000, 18 * C},  // compressed folder, nothing to gain
  };
  for (const Case& c : cases) {
    const TMFT_RECORD* r = Find(*store, c.path);
    ASSERT_NE(r, nullptr) << c.path;
    EXPECT_EQ(r->FileSize, c.size) << c.path;
    EXPECT_EQ(r->AllocSize, c.alloc) << c.path;
  }
  EXPECT_EQ(Find(*store, "small/tiny.txt")->HasFileSizeFlags, HFS_BOTH);
  // A compressed file reports the clusters its compressed units occupy.
  const TMFT_RECORD* text = Find(*store, "compressed/text.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->FileSize, 380000u);
  EXPECT_GT(text->AllocSize, 0u);
  EXPECT_LT(text->AllocSize, 380000u / 4);
  EXPECT_EQ(text->AllocSize % C, 0u);
  // Thousands of entries in one folder.
  EXPECT_EQ(Find(*store, "many")->ThisFolderNumFiles(), 3000);
}

namespace {

// Replaces the mapping pairs of `recno`'s unnamed data attribute with `runs` (a 0
// terminator follows), moving the attributes after it to make room.
void SetRuns(TTable& t, uint64_t recno, const std::vector<uint8_t>& runs) {
  uint8_t* rec = t.Record(recno);
  const size_t pos = FindAttr(rec, t.RecordSize, 0x80);
  ASSERT_NE(pos, std::string::npos);
  uint8_t* a = rec + pos;
  const size_t runsAt = Get16(a + 32), len = Get32(a + 4), used = Get32(rec + 24);
  const size_t need = (runsAt + runs.size() + 1 + 7) / 8 * 8;
  ASSERT_LE(used - len + need, t.RecordSize - 8);
  std::memmove(a + need, a + len, used - (pos + len));
  std::memset(a + runsAt, 0, need - runsAt);
  std::memcpy(a + runsAt, runs.data(), runs.size());
  Put32(a + 4, static_cast<uint32_t>(need));
  Put32(rec + 24, static_cast<uint32_t>(used - len + need));
}

}  // namespace

// 2^32 clusters and more (16 TiB in 4 KiB clusters) must not wrap round in the 32-bit
// cluster count: sizes come from 64-bit counts, and the count itself stops at its
// largest value.
TEST_F(MftDecodeEdges, RunListsOfFourGiClustersAndMoreKeepTheirSize) {
  auto clean = Decode(features);
  const uint64_t recno = RecNoOf(*clean, "small/nonresident-5000.txt");
  const uint64_t folderAlloc = Find(*clean, "small")->ThisFolderTotSizeAlloc() - 2 * 4096;
  constexpr uint64_t G = uint64_t{1} << 32;
  struct Case {
    const char* what;
    std::vector<uint8_t> runs;
    uint64_t clusters;
  } cases[] = {
      {"one run of 2^32 + 2 clusters", {0x15, 0x02, 0, 0, 0, 0x01, 0x10}, G + 2},
      {"two runs adding up to 2^32 + 1", {0x14, 0, 0, 0, 0x80, 0x10, 0x14, 0x01, 0, 0, 0x80, 0x10}, G + 1},
      {"two runs adding up to exactly 2^32", {0x14, 0, 0, 0, 0x80, 0x10, 0x14, 0, 0, 0, 0x80, 0x10}, G},
      {"a sparse run of 2^40 and one cluster", {0x06, 0, 0, 0, 0, 0, 0x01, 0x11, 0x01, 0x10}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTable t = features;
    SetRuns(t, recno, c.runs);
    auto store = Decode(t);
    const TMFT_RECORD* r = Find(*store, "small/nonresident-5000.txt");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FileSize, 5000u);
    EXPECT_EQ(r->AllocSize, c.clusters * 4096);
    EXPECT_EQ(r->HasFileSizeFlags, HFS_BOTH);
    EXPECT_EQ(store->MftState(const_cast<TMFT_RECORD*>(r))->TotDataRunClusters, std::min<uint64_t>(c.clusters, UINT32_MAX));
    EXPECT_EQ(Find(*store, "small")->ThisFolderTotSizeAlloc(), folderAlloc + c.clusters * 4096);
  }
}

// A folder whose name lives only in an extension record, its base record no longer in
// use: the placeholder its children made becomes that folder, and counts as one.
TEST_F(MftDecodeEdges, FolderNamedOnlyByAnExtensionRecordIsAFolder) {
  auto clean = Decode(features);
  const uint64_t linksC = RecNoOf(*clean, "links-c");
  // The extension record goes past the table's end, after the folder's children.
  auto withExtension = [&](uint64_t parent) {
    TTable t = features;
    const uint64_t ext = t.Count();
    t.Bytes.resize(t.Bytes.size() + t.RecordSize);
    uint8_t* e = t.Record(ext);
    std::memcpy(e, t.Record(linksC), t.RecordSize);
    Put32(e + 44, static_cast<uint32_t>(ext));
    Put64(e + 32, linksC);
    Put16(e + 22, FRF_IN_USE | FRF_FOLDER);
    const size_t fn = FindAttr(e, t.RecordSize, 0x30);
    uint8_t* parentRef = e + fn + Get16(e + fn + 20);
    Put64(parentRef, (Get64(parentRef) & ~RECNO_MASK) | parent);
    Put16(t.Record(linksC) + 22, 0);
    return t;
  };

  // In its real folder: the tree and every total as with the base record in use.
  auto store = Decode(withExtension(ROOT_RECNO));
  EXPECT_EQ(ListingDiff(Listing(*store), Listing(*clean)), "");
  const TMFT_RECORD* folder = Find(*store, "links-c");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsFolder());
  EXPECT_EQ(folder->SubFoldersTotSize(), Find(*clean, "links-c")->SubFoldersTotSize());
  EXPECT_GT(folder->SubFoldersTotSize(), 0u);
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), clean->MFTRoot->SubFoldersTotSize());
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSizeAlloc(), clean->MFTRoot->SubFoldersTotSizeAlloc());
  EXPECT_EQ(store->MFTRoot->SubFoldersNumDirs(), clean->MFTRoot->SubFoldersNumDirs());

  // In a folder that is not there: removed with its content, and no folder-list slot
  // keeps a freed record.
  const uint64_t nowhere = FreeSlots(features, 27, features.Count()).at(0);
  auto orphan = Decode(withExtension(nowhere));
  EXPECT_EQ(Find(*orphan, "links-c"), nullptr);
  EXPECT_EQ(Find(*orphan, "links-c/deeper/also.bin"), nullptr);
  std::set<const TMFT_RECORD*> listed(orphan->FFileList.begin(), orphan->FFileList.end());
  for (const TMFT_RECORD* d : orphan->FDirList)
    if (d && !listed.count(d)) ADD_FAILURE() << "freed folder still listed: " << d->RecNo;
}

// A damaged table whose first record names another folder as its parent: the root is
// still the folder under record 5, the one orphan removal kept everything below.
TEST_F(MftDecodeEdges, RootOfADamagedDumpIsTheFolderUnderRecordFive) {
  TTable t = features;
  uint8_t* mft = t.Record(0);
  const size_t fn = FindAttr(mft, t.RecordSize, 0x30);
  ASSERT_NE(fn, std::string::npos);
  uint8_t* parentRef = mft + fn + Get16(mft + fn + 20);
  Put64(parentRef, (Get64(parentRef) & ~RECNO_MASK) | 11);  // $Extend
  const std::string dump = ntfs_images::TempDir() + "/parent-of-mft.mft";
  WriteBytes(dump, t.Bytes);

  TNTFS_FILES store(DumpSource, NameFromBytes(dump));
  store.ProcessMFTRecords();
  ASSERT_FALSE(store.WasError) << store.ErrorMEssage;
  store.CalculateDirSizes(true, false, false, false, false);
  ASSERT_NE(store.MFTRoot, nullptr);
  EXPECT_EQ(store.MFTRoot->RecNo, ROOT_RECNO);
  EXPECT_EQ(store.MFTRoot, store.RootFolder());
  EXPECT_EQ(store.MFTRoot->ParentMFTRec, nullptr);
  EXPECT_EQ(store.GetFullPath(store.MFTRoot), u"C:\\");
  int files = 0;
  for (const TMFT_RECORD* r : store.FFileList) files += r && !r->IsFolder();
  EXPECT_EQ(store.MFTRoot->SubFoldersNumFiles(), files);
  EXPECT_NE(Find(store, "$Extend/$MFT"), nullptr);
}
