// Orphan removal after an MFT read: an entry stays when its chain of parents reaches the
// root, however deep, and goes with everything below it when the chain ends elsewhere or
// runs in a circle. The tables are deep.img's own (deep/d0/d1/.../d299/bottom.txt), with
// parent references changed where a case needs it.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/mft_tables.h"
#include "support/store_builder.h"

using namespace mft_tables;

namespace {

std::unique_ptr<TNTFS_FILES> Decode(const TTable& t) {
  auto store = std::make_unique<TNTFS_FILES>(u"/vol", false);
  store->FRootName = u"/vol";
  FeedTable(*store, t);
  store->CalculateDirSizes(true, false, false, false, false);
  return store;
}

std::u16string Level(int k) { return NameFromBytes("d" + std::to_string(k)); }

const TMFT_RECORD* Named(const TNTFS_FILES& store, const std::u16string& name) {
  for (const TMFT_RECORD* r : store.FFileList)
    if (r && r->Filename && name == r->Filename) return r;
  return nullptr;
}

// Points every name of record `recno` at folder `parent`.
void SetParent(TTable& t, uint64_t recno, uint64_t parent) {
  uint8_t* rec = t.Record(recno);
  for (const TAttr& a : Attributes(rec, t.RecordSize)) {
    if (a.Type != 0x30) continue;
    uint8_t* ref = rec + a.Pos + Get16(rec + a.Pos + 20);
    Put64(ref, (Get64(ref) & ~RECNO_MASK) | parent);
  }
}

// No folder-list slot holds anything but an entry of the store.
void ExpectSoundFolderList(const TNTFS_FILES& store) {
  const std::set<const TMFT_RECORD*> listed(store.FFileList.begin(), store.FFileList.end());
  for (const TMFT_RECORD* d : store.FDirList)
    if (d && !listed.count(d)) ADD_FAILURE() << "freed folder still listed: " << d->RecNo;
}

// Every entry reaches the root.
void ExpectEveryEntryBelowTheRoot(const TNTFS_FILES& store) {
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r) continue;
    const TMFT_RECORD* a = r;
    for (size_t steps = 0; a->ParentMFTRec && steps <= store.FFileList.size(); ++steps) a = a->ParentMFTRec;
    EXPECT_EQ(a, store.MFTRoot) << r->RecNo;
  }
}

}  // namespace

TEST(MftOrphans, ChainsThatReachTheRootStayAtAnyDepthOthersGo) {
  ASSERT_TRUE(ntfs_images::HaveTool("icat")) << "sleuthkit is missing: run scripts/install-deps.sh";
  const TTable deep = FixtureTable("ntfs", "deep.img");
  ASSERT_GT(deep.Count(), 300u);
  auto clean = Decode(deep);
  auto recno = [&](int k) { return Named(*clean, Level(k))->RecNo; };
  const uint64_t nowhere = FreeSlots(deep, 27, deep.Count()).at(0);
  struct Case {
    const char* what;
    std::function<void(TTable&)> damage;
    int kept;  // d0 ... d<kept-1> stay; bottom.txt stays when all 300 do
  } cases[] = {
      {"untouched: 302 levels", [](TTable&) {}, 300},
      {"d150 in a circle through d200", [&](TTable& t) { SetParent(t, recno(150), recno(200)); }, 150},
      {"d0 its own parent", [&](TTable& t) { SetParent(t, recno(0), recno(0)); }, 0},
      {"d100 in a folder that is not there", [&](TTable& t) { SetParent(t, recno(100), nowhere); }, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTable t = deep;
    c.damage(t);
    auto store = Decode(t);
    for (int k = 0; k < 300; ++k) ASSERT_EQ(Named(*store, Level(k)) != nullptr, k < c.kept) << k;
    const TMFT_RECORD* bottom = Named(*store, u"bottom.txt");
    EXPECT_EQ(bottom != nullptr, c.kept == 300);
    const TMFT_RECORD* top = Named(*store, u"deep");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->SubFoldersNumDirs(), c.kept);
    EXPECT_EQ(top->SubFoldersTotSize(), bottom ? bottom->FileSize : 0);
    ExpectSoundFolderList(*store);
    ExpectEveryEntryBelowTheRoot(*store);
  }
}

// Far deeper than any table above, so that a pass that is not linear in the number of
// entries would not finish: a chain of 100,000 folders stays, a circle of as many and a
// chain that ends in nothing go.
TEST(MftOrphans, VeryLongChainsAndCirclesAreDecidedInOnePass) {
  constexpr int kLength = 100000;
  TStoreBuilder b;
  auto chainBelow = [&](PMFT_RECORD top) {
    PMFT_RECORD p = top;
    for (int i = 0; i < kLength; ++i) p = b.Folder(p, u"d");
    return b.File(p, u"leaf", 7);
  };
  PMFT_RECORD kept = chainBelow(b.root);
  PMFT_RECORD loose = b.Folder(nullptr, u"loose");
  PMFT_RECORD looseLeaf = chainBelow(loose);
  PMFT_RECORD circle = b.Folder(nullptr, u"circle");
  PMFT_RECORD circleLeaf = chainBelow(circle);
  circle->ParentMFTRec = circleLeaf->ParentMFTRec;  // the deepest folder holds the first

  b.store->RemoveOrphans();
  b.store->MFTRoot = b.store->RootFolder();
  std::set<const TMFT_RECORD*> left(b.store->FFileList.begin(), b.store->FFileList.end());
  left.erase(nullptr);
  EXPECT_TRUE(left.count(kept));
  EXPECT_FALSE(left.count(loose) || left.count(looseLeaf) || left.count(circle) || left.count(circleLeaf));
  EXPECT_EQ(left.size(), 1u + kLength + 1u);
  b.Totals();
  EXPECT_EQ(b.root->SubFoldersNumDirs(), kLength);
  EXPECT_EQ(b.root->SubFoldersTotSize(), 7u);
  ExpectSoundFolderList(*b.store);
}
