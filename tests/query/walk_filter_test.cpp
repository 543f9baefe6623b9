// The filters on a real folder walk: the exclude expression drops entries while walking
// (from every walking thread), the include expression only marks them afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/name_codec.h"
#include "query/filter_results.h"

namespace fs = std::filesystem;

namespace {

class WalkFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("qv-walk-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"a/skip/deeper", "a/kept", "b", "Temp"}) fs::create_directories(root / d);
    for (const char* f : {"a/skip/deeper/x.log", "a/kept/one.log", "a/kept/two.tmp", "b/c.log",
                          "b/d.txt", "Temp/e.log", "top.tmp"})
      std::ofstream(root / f) << std::string(100, 'x');
  }
  void TearDown() override { fs::remove_all(root); }

  std::vector<std::string> Names(bool visibleOnly) const {
    std::vector<std::string> out;
    for (const TMFT_RECORD* r : store->FFileList)
      if (r && r != store->MFTRoot && (!visibleOnly || !r->Filtered))
        out.push_back(NameToBytes(std::u16string_view(r->Filename, NameLength(*r))));
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root;
  std::unique_ptr<TNTFS_FILES> store;
};

TEST_F(WalkFilters, ExcludedEntriesNeverReachTheStore) {
  store = TNTFS_FILES::CreateSlow(NameFromBytes(root.string()));
  RunScanWithFilters(*store, {u"", u"skip | *.tmp | \\Temp\\", false}, false);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_EQ(Names(false), (std::vector<std::string>{"a", "b", "c.log", "d.txt", "kept", "one.log"}));
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 300u);
}

TEST_F(WalkFilters, IncludeOnlyMarksAfterTheWalk) {
  store = TNTFS_FILES::CreateSlow(NameFromBytes(root.string()));
  RunScanWithFilters(*store, {u"*.log", u"", true}, false);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_EQ(Names(false).size(), 13u);  // everything was stored
  EXPECT_EQ(Names(true), (std::vector<std::string>{"Temp", "a", "b", "c.log", "deeper", "e.log",
                                                   "kept", "one.log", "skip", "x.log"}));
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 400u);
}

TEST_F(WalkFilters, SizeAndKindTermsDropFilesButNeverAFolderWhileWalking) {
  // Folder totals do not exist during a walk: a size term decides a file by its own size,
  // and neither it nor =folders / =files takes a folder (and all below it) away.
  const std::vector<std::string> folders = {"Temp", "a", "b", "deeper", "kept", "skip"};
  struct Case {
    const char16_t* exclude;
    size_t stored;
  } cases[] = {
      {u">50", folders.size()},  // every file has 100 bytes
      {u"<50", 13},
      {u"=folders", 13},
      {u"!=files", 13},
      {u"!>50", 13},
      {u">50 *.log", 9},  // the four .log files
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameToBytes(c.exclude));
    store = TNTFS_FILES::CreateSlow(NameFromBytes(root.string()));
    RunScanWithFilters(*store, {u"", c.exclude, false}, false);
    ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
    EXPECT_EQ(Names(false).size(), c.stored);
  }
  EXPECT_EQ(Names(false), (std::vector<std::string>{"Temp", "a", "b", "d.txt", "deeper", "kept",
                                                    "skip", "top.tmp", "two.tmp"}));
}

}  // namespace
