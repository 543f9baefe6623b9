// A folder cut out of another store: the copy keeps record numbers and, when the store it
// came from read an MFT, each entry's decoding state; a folder of any other store is
// refused instead of being read as one of the drive's.
#include <gtest/gtest.h>

#include <vector>

#include "engine/mft/mft_subtree.h"
#include "support/ntfs_images.h"
#include "support/store_builder.h"

namespace {

// Everything below `top` in the order the copy makes it: depth first, children in order.
std::vector<PMFT_RECORD> BelowInCopyOrder(PMFT_RECORD top) {
  std::vector<PMFT_RECORD> out;
  std::vector<std::pair<PMFT_RECORD, uint32_t>> stack{{top, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->Children().Count) {
      stack.pop_back();
      continue;
    }
    PMFT_RECORD c = node->Children()[next++];
    out.push_back(c);
    if (c->IsFolder()) stack.emplace_back(c, 0);
  }
  return out;
}

}  // namespace

TEST(MftSubtree, CopyOfATableReadKeepsEveryEntrysDecodingState) {
  for (const char* name : {"features.img", "ext-before-base.img"}) {
    SCOPED_TRACE(name);
    const std::string image = ntfs_images::Fixture("ntfs", name);
    ASSERT_FALSE(image.empty());
    TNTFS_FILES drive(VolumeSource, NameFromBytes(image));
    drive.ProcessMFTRecords();
    ASSERT_FALSE(drive.WasError) << drive.ErrorMEssage;
    drive.CalculateDirSizes(true, false, true, false, false);

    // The whole volume, so that every kind of entry the reader makes is copied.
    TNTFS_FILES cut(SubtreeSource, drive, drive.MFTRoot, u"/cut", u'/');
    cut.ProcessMFTRecords();
    ASSERT_FALSE(cut.WasError) << cut.ErrorMEssage;
    ASSERT_TRUE(cut.HoldsMftEntries());
    const std::vector<PMFT_RECORD> originals = BelowInCopyOrder(drive.MFTRoot);
    ASSERT_EQ(cut.FFileList.size(), originals.size() + 1);  // and the new root
    size_t withClusters = 0, fromExtensions = 0;
    for (size_t i = 0; i < originals.size(); ++i) {
      const TMftEntry& from = *drive.MftState(originals[i]);
      const TMftEntry& to = *cut.MftState(cut.FFileList[i + 1]);
      SCOPED_TRACE(NameToBytes(drive.GetFullPath(originals[i])));
      ASSERT_EQ(to.RecNo, from.RecNo);
      EXPECT_EQ(to.BaseFileRec, from.BaseFileRec);
      EXPECT_EQ(to.FileFlags, from.FileFlags);
      EXPECT_EQ(to.TotDataRunClusters, from.TotDataRunClusters);
      EXPECT_EQ(to.ParentRec, from.ParentRec);
      withClusters += from.TotDataRunClusters != 0;
      fromExtensions += from.BaseFileRec != 0;
      // Entries made from extension records stay out of the index, as in the drive.
      if (from.BaseFileRec != 0) {
        EXPECT_NE(cut.FileEntry(from.RecNo), &to);
      }
    }
    EXPECT_GT(withClusters, 0u);
    EXPECT_GT(fromExtensions, 0u);
  }
}

TEST(MftSubtree, CopyOfAWalkHoldsPlainRecords) {
  TStoreBuilder b;
  PMFT_RECORD sub = b.Folder(b.root, u"sub");
  b.File(sub, u"x", 3);
  b.File(b.Folder(sub, u"deeper"), u"y", 4);
  b.Totals();
  TNTFS_FILES cut(SubtreeSource, *b.store, sub, u"/data/sub", u'/');
  cut.ProcessMFTRecords();
  ASSERT_FALSE(cut.WasError) << cut.ErrorMEssage;
  EXPECT_FALSE(cut.HoldsMftEntries());
  cut.CalculateDirSizes(true, false, true, false, false);
  EXPECT_EQ(NameToBytes(cut.GetFullPath(cut.MFTRoot)), "/data/sub");
  EXPECT_EQ(cut.MFTRoot->SubFoldersTotSize(), 7u);
  EXPECT_EQ(cut.MFTRoot->SubFoldersNumFiles(), 2);
}

TEST(MftSubtree, FolderOfAnotherStoreIsRefused) {
  const std::string image = ntfs_images::Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TNTFS_FILES volume(VolumeSource, NameFromBytes(image));
  volume.ProcessMFTRecords();
  volume.CalculateDirSizes(true, false, true, false, false);
  TStoreBuilder walk;
  walk.File(walk.Folder(walk.root, u"sub"), u"x", 3);
  walk.Totals();
  struct Case {
    const char* what;
    const TNTFS_FILES& drive;
    PMFT_RECORD folder;
  } cases[] = {
      // Read as an MFT entry, this folder's state would lie beyond its record.
      {"a walk's folder given with a table read", volume, walk.root},
      {"a table read's folder given with a walk", *walk.store, volume.MFTRoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNTFS_FILES cut(SubtreeSource, c.drive, c.folder, u"/cut", u'/');
    cut.ProcessMFTRecords();
    EXPECT_TRUE(cut.WasError);
    EXPECT_NE(cut.ErrorMEssage.find("not part of the store"), std::string::npos) << cut.ErrorMEssage;
    EXPECT_LE(cut.FFileList.size(), 1u);  // at most the new root, nothing copied
  }
}
