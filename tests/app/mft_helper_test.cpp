// The privileged MFT reader run directly (no pkexec; the test has the rights already):
// its stream read as a dump rooted at a mount point, the same through the scan's store
// choice, straight into a dump file, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/mft_helper_client.h"
#include "app/scan_orchestration.h"
#include "engine/mft/mft_dump_command.h"
#include "base/name_codec.h"
#include "support/read_all.h"
#include "support/ntfs_images.h"
#include "support/temp_folder.h"

namespace {

using ntfs_images::Fixture;
using ntfs_images::StoreListing;

std::unique_ptr<TNTFS_FILES> Totalled(std::unique_ptr<TNTFS_FILES> s) {
  s->ProcessMFTRecords();
  s->CalculateDirSizes(true, false, true, false, false);
  return s;
}

}  // namespace

TEST(MftHelper, StreamReadsAsADumpRootedAtTheMountPoint) {
  for (const char* name : {"features.img", "big-clusters.img"}) {
    SCOPED_TRACE(name);
    const std::string image = Fixture("ntfs", name);
    ASSERT_FALSE(image.empty());
    const auto direct = Totalled(std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(image)));

    auto viaHelper = std::make_unique<TNTFS_FILES>(u"/mnt/win", false);
    int last = -1;
    LoadMftThroughHelper(*viaHelper, {QV_MFT_HELPER, image}, u"/mnt/win", [&](int p) { last = p; });
    EXPECT_EQ(last, 100);
    viaHelper = Totalled(std::move(viaHelper));
    ASSERT_FALSE(viaHelper->WasError) << viaHelper->ErrorMEssage;
    EXPECT_EQ(NameToBytes(viaHelper->GetFullPath(viaHelper->MFTRoot)), "/mnt/win");
    EXPECT_EQ(viaHelper->PathDelimiter(), u'/');
    EXPECT_EQ(StoreListing(*viaHelper), StoreListing(*direct));
    EXPECT_EQ(viaHelper->MFTRoot->SubFoldersTotSizeAlloc(), direct->MFTRoot->SubFoldersTotSizeAlloc());
    EXPECT_EQ(viaHelper->FVolData.BytesPerCluster, direct->FVolData.BytesPerCluster);
  }
}

TEST(MftHelper, ScanOfAnUnreadableNtfsDriveGoesThroughTheHelperWhenAsked) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder mount;  // stands in for the mount point of the volume
  TScanEnvironment env;
  env.CanReadVolume = [](const std::string&) { return false; };  // no rights here
  std::vector<std::string> asked;
  env.HelperCommand = [&](const std::string& volume) {
    asked.push_back(volume);
    return std::vector<std::string>{QV_MFT_HELPER, image};
  };
  TSourceItem drive{u"[x]", DT_DRIVE, NameFromBytes(mount.Path()), image, "ntfs3"};
  env.Sources.Items = {drive};

  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(mount.Path())}};
  {
    // Without `admin` the drive is walked.
    TScanOrchestrator scan;
    scan.CreateStores(request, env);
    EXPECT_TRUE(scan.Stores()[0]->FSlowMode);
    EXPECT_TRUE(asked.empty());
  }
  request.ReadNtfsThroughHelper = true;
  TScanOrchestrator scan;
  scan.CreateStores(request, env);
  ASSERT_EQ(asked, std::vector<std::string>{mount.Path()});
  std::vector<int> percents;
  TScanWaitHooks hooks;
  hooks.Progress = [&](const TAggregateProgress& p) { percents.push_back(p.Percent); };
  const TScanOutcome scanned = scan.Run(hooks);
  ASSERT_TRUE(scanned.Errors.empty()) << scanned.Errors[0].Message;
  const auto direct = Totalled(std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(image)));
  EXPECT_EQ(NameToBytes(scanned.m[0]->GetFullPath(scanned.m[0]->MFTRoot)), mount.Path());
  EXPECT_EQ(StoreListing(*scanned.m[0]), StoreListing(*direct));
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "the stream and the read share one bar";
  // The capacity is that of the mounted file system, asked where it is mounted.
  EXPECT_EQ(NameToBytes(scanned.ds[0].itempath), mount.Path());
}

TEST(MftHelper, FailuresComeBackWithTheHelpersReason) {
  TTempFolder tmp;
  tmp.File("plain.bin", 8192);
  struct Case {
    std::vector<std::string> command;
    const char* reason;
  };
  const Case cases[] = {
      {{QV_MFT_HELPER, tmp / "missing.img"}, "no such device or folder"},
      {{QV_MFT_HELPER, tmp / "plain.bin"}, "plain.bin"},  // not NTFS: the volume layer says why
      {{QV_MFT_HELPER, tmp.Path()}, "not a mount point"},
      // With raised rights (as pkexec starts it) a plain file is never read.
      {{"env", "PKEXEC_UID=1000", QV_MFT_HELPER, tmp / "plain.bin"}, "not a block device"},
      {{QV_MFT_HELPER}, "usage"},
      {{tmp / "no-such-helper"}, "could not start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    TNTFS_FILES store(u"/mnt/x", false);
    try {
      LoadMftThroughHelper(store, c.command, u"/mnt/x");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(MftHelper, DumpFileThroughTheHelperEqualsTheDirectDump) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  DumpMFTToFile(NameFromBytes(image), tmp / "direct.mft");
  const uint64_t bytes = DumpMFTThroughHelper({QV_MFT_HELPER, image}, tmp / "sub/helper.mft", "");
  EXPECT_EQ(bytes, std::filesystem::file_size(tmp / "sub/helper.mft"));
  EXPECT_TRUE(ReadAll(tmp / "direct.mft") == ReadAll(tmp / "sub/helper.mft"));

  // A failed helper leaves neither the file nor a partial one, and an older dump stays.
  std::ofstream(tmp / "old.mft") << "older dump";
  EXPECT_THROW(DumpMFTThroughHelper({QV_MFT_HELPER, tmp / "missing.img"}, tmp / "old.mft", ""), std::runtime_error);
  EXPECT_EQ(ReadAll(tmp / "old.mft"), "older dump");
  // Nothing else is left beside it.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.Path())) ++entries;
  EXPECT_EQ(entries, 3u);  // direct.mft, old.mft, sub
  // Never into the file system of the volume being dumped.
  EXPECT_THROW(DumpMFTThroughHelper({QV_MFT_HELPER, image}, tmp / "x.mft", tmp.Path()), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(tmp / "x.mft"));
}

TEST(MftHelper, CancelEndsTheHelper) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TNTFS_FILES store(u"/mnt/x", false);
  store.CancelProcess();
  EXPECT_THROW(LoadMftThroughHelper(store, {QV_MFT_HELPER, image}, u"/mnt/x"), std::runtime_error);
}
