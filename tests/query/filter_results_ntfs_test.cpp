// FilterResults and the totals after it, on a store read from a real NTFS image (made by
// mkntfs/ntfs-3g); what should stay visible is worked out from sleuthkit's listing of the
// same image, an independent reader.
#include <gtest/gtest.h>

#include "query/filter_results.h"
#include "support/ntfs_images.h"
#include "support/test_requirements.h"

using namespace ntfs_images;

namespace {

class FilterResultsOnNtfs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("fls")) SKIP_OR_FAIL_IN_CI("sleuthkit's fls is not installed");
    const std::string image = Fixture("ntfs", "features.img");
    if (image.empty()) SKIP_OR_FAIL_IN_CI("fixture features.img missing");
    fls = FlsListing(image);
    flsText = FlsText(image);
    store = std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(image));
    store->ProcessMFTRecords();
    store->CalculateDirSizes(true, false, true, false, false);
    ASSERT_EQ(Compare(fls, StoreListing(*store)), "");
    fullSize = store->MFTRoot->SubFoldersTotSize();
  }

  // Runs the filter as the Apply action does, and gives the visible entries.
  TListing Apply(std::u16string_view include, std::u16string_view exclude, bool wholePath) {
    const bool fo = FoldersOnlyFilterActive(include, wholePath);
    FilterResults(*store, include, exclude, true, wholePath, fo);
    store->CalculateDirSizes(true, false, true, fo, fo);
    TListing visible = StoreListing(*store);
    for (const TMFT_RECORD* r : store->FFileList)
      if (r && r->Filtered) visible.erase(Relative(r));
    return visible;
  }

  std::string Relative(const TMFT_RECORD* r) const {
    std::u16string p = store->GetFullPath(r), root = store->GetFullPath(store->MFTRoot);
    p = p.substr(root.size() + (root.back() == store->PathDelimiter() ? 0 : 1));
    return NameToBytes(p);
  }

  // The fls entries for which `keep` holds, plus every folder above them.
  template <typename Pred>
  TListing WithAncestors(Pred keep) const {
    TListing out;
    for (const auto& [path, e] : fls) {
      if (!keep(path, e)) continue;
      out[path] = e;
      for (size_t slash = path.rfind('/'); slash != std::string::npos; slash = path.rfind('/', slash - 1)) {
        out[path.substr(0, slash)] = fls.at(path.substr(0, slash));
        if (slash == 0) break;
      }
    }
    return out;
  }

  static uint64_t SizeOf(const TListing& l) {
    uint64_t sum = 0;
    for (const auto& [path, e] : l) sum += e.Size;
    return sum;
  }

  // Differences between what sleuthkit's listing leads to expect and what the store has.
  std::string Compare(const TListing& expected, const TListing& actual) const {
    return CompareListings(expected, actual, flsText);
  }

  TListing fls;
  std::string flsText;
  std::unique_ptr<TNTFS_FILES> store;
  uint64_t fullSize = 0;
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(FilterResultsOnNtfs, ExtensionIncludeKeepsTheFilesAndTheirFolders) {
  const TListing expected =
      WithAncestors([](const std::string& p, const TEntry& e) { return !e.Folder && EndsWith(p, ".bin"); });
  ASSERT_GT(expected.size(), 30u);
  EXPECT_EQ(Compare(expected, Apply(u"*.bin", u"", false)), "");
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), SizeOf(expected));
}

TEST_F(FilterResultsOnNtfs, FoldersOnlyKeepsFullSizes) {
  const TListing expected = WithAncestors([](const std::string&, const TEntry& e) { return e.Folder; });
  EXPECT_EQ(Compare(expected, Apply(u"=folders", u"", true)), "");
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), fullSize);
}

TEST_F(FilterResultsOnNtfs, ExcludeOnlyAndAKeptFileInAnExcludedFolder) {
  TListing expected = fls;
  std::erase_if(expected, [](const auto& kv) { return kv.first.rfind("links-b", 0) == 0; });
  EXPECT_EQ(Compare(expected, Apply(u"", u"\\links-b\\", false)), "");
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), SizeOf(expected));

  // By name only links-c itself is excluded; the file below it brings it back.
  EXPECT_EQ(Compare(fls, Apply(u"", u"links-c", false)), "");
  expected = fls;
  std::erase_if(expected, [](const auto& kv) { return kv.first.rfind("links-c", 0) == 0; });
  EXPECT_EQ(Compare(expected, Apply(u"", u"links-c", true)), "");

  // Empty texts make everything visible again, with the totals of the scan.
  EXPECT_EQ(Compare(fls, Apply(u"", u"", false)), "");
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), fullSize);
}

}  // namespace
