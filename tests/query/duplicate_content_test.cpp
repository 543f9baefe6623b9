#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "base/name_codec.h"
#include "query/duplicate_content.h"
#include "support/store_builder.h"
#include "support/temp_folder.h"

namespace {

constexpr uint64_t kSize = 300000;  // beyond both 64 KiB ends: the whole-file stage runs

// Six names of "big.bin" that the name search groups: a and b equal, e a hard link of
// a, c differs from them in its last byte only (its end tells), f in a byte in the
// middle (only reading it whole tells), d has become a pipe since the scan.
struct TContentFixture {
  TTempFolder tmp;
  TStoreBuilder b{NameFromBytes(tmp.Path())};
  std::vector<PMFT_RECORD> members;

  TContentFixture() {
    for (const char* d : {"a", "b", "c", "d", "e", "f"}) {
      tmp.Dir(d);
      members.push_back(b.File(b.Folder(b.root, NameFromBytes(d)), u"big.bin", kSize, kSize));
    }
    tmp.File("a/big.bin", kSize);
    tmp.File("b/big.bin", kSize);
    tmp.File("c/big.bin", kSize);
    {
      std::fstream last(tmp / "c/big.bin", std::ios::in | std::ios::out | std::ios::binary);
      last.seekp(static_cast<std::streamoff>(kSize - 1));
      last.put('x');
    }
    tmp.File("f/big.bin", kSize);
    {
      std::fstream middle(tmp / "f/big.bin", std::ios::in | std::ios::out | std::ios::binary);
      middle.seekp(static_cast<std::streamoff>(kSize / 2));
      middle.put('x');
    }
    EXPECT_EQ(mkfifo((tmp / "d/big.bin").c_str(), 0644), 0);
    tmp.HardLink("a/big.bin", "e/big.bin");
    b.Totals();
    auto* group = new TDUPFILES{5, members};
    for (PMFT_RECORD r : members) r->SetDupFiles(group);
    m.push_back(std::move(b.store));
  }
  TNTFS_FILES_ARRAY m;
};

}  // namespace

TEST(DuplicateContent, SplitsAGroupWhoseMembersDifferInTheLastByteAndKeepsUnreadableOnes) {
  TContentFixture f;
  TContentCheck check;
  check.Start(f.m);
  check.Wait();  // a pipe never blocks the reader
  ASSERT_TRUE(check.Done());
  EXPECT_EQ(check.Percent(), 100);
  const auto unreadable = check.Apply();
  const auto& [a, b, c, d, e] = std::tie(f.members[0], f.members[1], f.members[2], f.members[3], f.members[4]);
  EXPECT_EQ(unreadable, (std::unordered_set<const TMFT_RECORD*>{d}));
  EXPECT_EQ(c->DupFiles(), nullptr);
  EXPECT_EQ(f.members[5]->DupFiles(), nullptr);
  ASSERT_NE(a->DupFiles(), nullptr);
  EXPECT_EQ(a->DupFiles()->dupfiles, (std::vector<PMFT_RECORD>{a, b, d, e}));
  EXPECT_EQ(a->DupFiles()->dupcount, 3);
  for (PMFT_RECORD r : {b, d, e}) EXPECT_EQ(r->DupFiles(), a->DupFiles());
  // Four files read at both ends (the hard link once); c's end differs, so only the
  // other three are read whole.
  EXPECT_EQ(check.BytesRead(), 4 * 2 * 65536 + 3 * kSize);
  EXPECT_EQ(check.MemberBytes(), 6 * kSize);
}

TEST(DuplicateContent, FilesOfDifferentSizeAreNeverReadAndACancelledCheckChangesNothing) {
  TContentFixture f;
  // The files have been cut to other sizes since the scan: nothing to compare.
  const std::pair<const char*, off_t> sizes[] = {{"a/big.bin", 0}, {"b/big.bin", 10}, {"c/big.bin", 20}, {"f/big.bin", 30}};
  for (const auto& [name, size] : sizes) ASSERT_EQ(truncate((f.tmp / name).c_str(), size), 0);
  {
    TContentCheck check;
    check.Start(f.m);
    check.Wait();
    check.Apply();
    EXPECT_EQ(check.BytesRead(), 0u);
    // a and its hard link e are one file, d unreadable: a, d, e stay together.
    EXPECT_EQ(f.members[0]->DupFiles()->dupfiles, (std::vector<PMFT_RECORD>{f.members[0], f.members[3], f.members[4]}));
    EXPECT_EQ(f.members[5]->DupFiles(), nullptr);
    EXPECT_EQ(f.members[1]->DupFiles(), nullptr);
  }
  PDUPFILES before = f.members[0]->DupFiles();
  TContentCheck cancelled;
  cancelled.Cancel();
  cancelled.Start(f.m);
  cancelled.Wait();
  EXPECT_TRUE(cancelled.Apply().empty());
  EXPECT_EQ(f.members[0]->DupFiles(), before);
}
