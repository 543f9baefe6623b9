// Scan orchestration: several sources of different kinds in one run, each on its own
// thread, with failing sources dropped and reported; name order over all stores;
// cancelling; and the whole-drive read of a folder cut down to that folder with the
// drive's record numbers.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/scan_orchestration.h"
#include "engine/mft/mft_dump_command.h"
#include "engine/mft/mft_subtree.h"
#include "base/name_codec.h"
#include "support/ntfs_images.h"
#include "support/temp_folder.h"
#include "support/test_requirements.h"

namespace {

using ntfs_images::Fixture;
using ntfs_images::StoreListing;

// The image scanned on its own, totalled: what every other way of reading it must match.
std::unique_ptr<TNTFS_FILES> DirectScan(const std::string& image) {
  auto s = std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(image));
  s->ProcessMFTRecords();
  s->CalculateDirSizes(true, false, true, false, false);
  return s;
}

// An environment without the machine's drives, where every volume can be read.
TScanEnvironment PlainEnvironment() {
  TScanEnvironment env;
  env.CanReadVolume = [](const std::string&) { return true; };
  return env;
}

// A drive item that stands for an NTFS volume "mounted" at `mountPoint`; the volume is
// really `device` (an image), so whole-drive reads need no real mount.
TSourceItem NtfsDriveItem(const std::string& mountPoint, const std::string& device, TSourceKind kind = DT_NTFSDRIVE) {
  TSourceItem d;
  d.Kind = kind;
  d.Path = NameFromBytes(mountPoint);
  d.Text = u"[" + d.Path + u"]";
  d.Device = device;
  d.FsType = "ntfs3";
  return d;
}

// Record number of every entry by its path below the store's root.
std::map<std::string, uint64_t> RecNosBelow(const TNTFS_FILES& s, const TMFT_RECORD* top) {
  std::map<std::string, uint64_t> out;
  const std::u16string root = s.GetFullPath(top);
  for (const TMFT_RECORD* r : s.FFileList) {
    if (!r || r == top) continue;
    const std::u16string p = s.GetFullPath(r);
    if (p.size() <= root.size() || p.compare(0, root.size(), root) != 0 || p[root.size()] != u'/') continue;
    out[NameToBytes(p.substr(root.size() + 1))] = r->RecNo;
  }
  return out;
}

}  // namespace

TEST(ScanOrchestration, FolderImageAndDumpTogetherWithFailingSourcesDropped) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  tmp.Dir("walked");
  tmp.Dir("walked/sub");
  tmp.File("walked/a.bin", 1000);
  tmp.File("walked/sub/b.bin", 5000);
  const std::string dump = tmp / "features.mft";
  DumpMFTToFile(NameFromBytes(image), dump);
  tmp.File("empty.csv", 0);                                // fails while scanning: no folder rows
  std::ofstream(tmp / "garbage.mft") << std::string(4096, 'x');  // fails when opened

  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(tmp / "walked")},
                     {DT_NTFSDRIVE, NameFromBytes(image)},
                     {DT_CSVFILE, NameFromBytes(tmp / "empty.csv")},
                     {DT_MFTFILE, NameFromBytes(dump)},
                     {DT_MFTFILE, NameFromBytes(tmp / "garbage.mft")}};
  TScanOrchestrator scan;
  scan.CreateStores(request, PlainEnvironment());
  ASSERT_EQ(scan.Stores().size(), 5u);
  EXPECT_EQ(scan.Stores()[4], nullptr);  // the garbage dump never got a store

  const auto caller = std::this_thread::get_id();
  std::atomic<int> reports{0}, elsewhere{0};
  TScanWaitHooks hooks;
  hooks.Progress = [&](const TAggregateProgress&) {
    ++reports;
    if (std::this_thread::get_id() != caller) ++elsewhere;
  };
  TScanOutcome scanned = scan.Run(hooks);
  EXPECT_GT(reports.load(), 0);
  EXPECT_EQ(elsewhere.load(), 0) << "progress must reach the caller on its own thread";

  // Both failures are reported with their source, their slots are empty, the rest stay.
  ASSERT_EQ(scanned.Errors.size(), 2u);
  std::set<std::u16string> failed;
  for (const TScanError& e : scanned.Errors) {
    failed.insert(e.Source);
    EXPECT_FALSE(e.Message.empty());
  }
  EXPECT_EQ(failed, (std::set<std::u16string>{NameFromBytes(tmp / "empty.csv"), NameFromBytes(tmp / "garbage.mft")}));
  EXPECT_EQ(scanned.m[2], nullptr);
  EXPECT_EQ(scanned.m[4], nullptr);
  ASSERT_TRUE(scanned.m[0] && scanned.m[1] && scanned.m[3]);

  // Each kept source holds what it would hold scanned on its own.
  const TMFT_RECORD* walked = scanned.m[0]->MFTRoot;
  EXPECT_EQ(walked->SubFoldersTotSize(), 6000u);
  EXPECT_EQ(walked->SubFoldersNumFiles(), 2);
  const auto direct = DirectScan(image);
  EXPECT_EQ(StoreListing(*scanned.m[1]), StoreListing(*direct));
  EXPECT_EQ(scanned.m[1]->MFTRoot->SubFoldersTotSize(), direct->MFTRoot->SubFoldersTotSize());
  EXPECT_EQ(StoreListing(*scanned.m[3]), StoreListing(*direct));
  EXPECT_EQ(scanned.m[3]->PathDelimiter(), u'\\');  // a dump keeps its Windows-style root

  // One name-order counter across every store: each number used once, none skipped.
  std::set<int> numbers;
  size_t records = 0;
  for (const auto& s : scanned.m) {
    if (!s) continue;
    for (const TMFT_RECORD* r : s->FFileList) {
      if (!r) continue;
      ++records;
      numbers.insert(r->SortNameIndex);
    }
  }
  EXPECT_EQ(numbers.size(), records);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), static_cast<int>(records));
  // Each scan thread numbers its own store: together exactly the numbers of one walk
  // over the stores in their order.
  auto given = [&] {
    std::vector<int> all;
    for (const auto& s : scanned.m)
      if (s)
        for (const TMFT_RECORD* r : s->FFileList)
          if (r) all.push_back(r->SortNameIndex);
    return all;
  };
  const std::vector<int> byThreads = given();
  int counter = 1;
  for (const auto& s : scanned.m)
    if (s) TNTFS_FILES::SetNameSortIndex(s->MFTRoot, counter, s->FoldTable());
  EXPECT_EQ(byThreads, given());

  // Capacity: the image's own geometry, not the file system the image file lies on.
  const std::vector<TDiskSizeInfo> ds = scanned.ds;
  ASSERT_EQ(ds.size(), 5u);
  EXPECT_TRUE(ds[1].hastotalandfreespace);
  EXPECT_EQ(ds[1].totalspace,
            static_cast<uint64_t>(direct->FVolData.TotalClusters) * direct->FVolData.BytesPerCluster);
  EXPECT_EQ(ds[1].usedspace, scanned.m[1]->MFTRoot->SubFoldersTotSizeAlloc());
  EXPECT_FALSE(ds[4].hastotalandfreespace);
}

TEST(ScanOrchestration, FiltersRunOnEachSourcesThread) {
  TTempFolder tmp;
  tmp.Dir("keep");
  tmp.Dir("skip");
  tmp.File("keep/x.txt", 100);
  tmp.File("keep/y.bin", 200);
  tmp.File("skip/z.txt", 400);
  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(tmp.Path())}};
  request.Filter = {u"*.txt", u"skip", false};
  TScanOrchestrator scan;
  scan.CreateStores(request, PlainEnvironment());
  TScanOutcome scanned = scan.Run();
  ASSERT_TRUE(scanned.Errors.empty());
  // The exclude expression pruned the walk; the include expression hid y.bin afterwards.
  EXPECT_EQ(scanned.m[0]->MFTRoot->SubFoldersTotSize(), 100u);
  EXPECT_EQ(scanned.CurrentDrive, NameFromBytes(tmp.Path()));
}

TEST(ScanOrchestration, CancelStopsEveryStoreButKeepsWhatWasRead) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  for (int d = 0; d < 40; ++d) {
    tmp.Dir("d" + std::to_string(d));
    for (int f = 0; f < 20; ++f) tmp.File("d" + std::to_string(d) + "/f" + std::to_string(f), 10);
  }
  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(tmp.Path())}, {DT_NTFSDRIVE, NameFromBytes(image)}};

  // Cancelled before the threads run: every store stops at its first check.
  TScanOrchestrator early;
  early.CreateStores(request, PlainEnvironment());
  early.Cancel();
  TScanOutcome earlyOut = early.Run();
  EXPECT_TRUE(earlyOut.Cancelled);
  EXPECT_TRUE(earlyOut.Errors.empty()) << "a cancelled scan is not a failed one";
  ASSERT_TRUE(earlyOut.m[0] && earlyOut.m[1]);
  EXPECT_LT(earlyOut.m[0]->FFileList.size(), 40u * 21u);
  EXPECT_LT(earlyOut.m[1]->FFileList.size(), DirectScan(image)->FFileList.size());
  // What was read is still totalled.
  for (const auto& s : earlyOut.m) {
    int64_t files = 0;
    for (const TMFT_RECORD* r : s->FFileList)
      if (r && !r->IsFolder() && !r->Deleted) ++files;
    EXPECT_EQ(s->MFTRoot->SubFoldersNumFiles(), files);
  }

  // Cancelled from the waiting thread while the workers run.
  TScanOrchestrator during;
  during.CreateStores(request, PlainEnvironment());
  TScanWaitHooks hooks;
  hooks.Progress = [&](const TAggregateProgress&) { during.Cancel(); };  // called at least once
  TScanOutcome duringOut = during.Run(hooks);
  EXPECT_TRUE(duringOut.Cancelled);
  EXPECT_TRUE(duringOut.Errors.empty());
  EXPECT_TRUE(duringOut.m[0] && duringOut.m[1]);
}

TEST(ScanOrchestration, WholeDriveReadKeepsTheFolderWithItsRecordNumbers) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  const auto direct = DirectScan(image);
  // A stand-in mount point holding the folders the request names; the volume behind it
  // is the image.
  TTempFolder mount;
  mount.Dir("links-c");
  mount.Dir("links-c/deeper");
  mount.Dir("deep");
  mount.Dir("not-in-the-volume");
  TScanEnvironment env = PlainEnvironment();
  env.Sources.Items = {NtfsDriveItem(mount.Path(), image)};

  struct Case {
    const char* folder;
    bool option, ctrl;
  };
  for (const Case c : {Case{"links-c", true, false}, Case{"deep", false, true}, Case{"links-c/deeper/", true, true}}) {
    SCOPED_TRACE(c.folder);
    TScanRequest request;
    request.Sources = {{DT_FOLDER, NameFromBytes(mount / c.folder)}};
    request.FullScanNtfsIfPossible = c.option;
    request.CtrlHeld = c.ctrl;
    TScanOrchestrator scan;
    scan.CreateStores(request, env);
    ASSERT_NE(scan.Stores()[0]->Volume(), nullptr) << "the whole drive is read through its table";
    TScanOutcome scanned = scan.Run();
    ASSERT_TRUE(scanned.Errors.empty()) << scanned.Errors[0].Message;
    const TNTFS_FILES& folder = *scanned.m[0];
    ASSERT_EQ(scanned.ExtractedRoot, folder.MFTRoot);
    std::string expectedRoot = mount / c.folder;
    while (expectedRoot.back() == '/') expectedRoot.pop_back();
    EXPECT_EQ(NameToBytes(folder.GetFullPath(folder.MFTRoot)), expectedRoot);
    EXPECT_EQ(folder.MFTRoot->RecNo, ROOT_RECNO);

    std::string below = c.folder;
    while (below.back() == '/') below.pop_back();
    const PMFT_RECORD original = FindFolderBelow(direct->MFTRoot, NameFromBytes(below), u'/');
    ASSERT_NE(original, nullptr);
    const auto want = RecNosBelow(*direct, original);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(RecNosBelow(folder, folder.MFTRoot), want);
    EXPECT_EQ(folder.MFTRoot->SubFoldersTotSize(), original->SubFoldersTotSize());
    EXPECT_EQ(folder.MFTRoot->SubFoldersNumFiles(), original->SubFoldersNumFiles());
    // Looked up by record number, like a drive's store.
    for (const auto& [path, recno] : want) EXPECT_NE(folder.FileEntry(recno), nullptr) << path;
  }

  // Without the option or CTRL the folder is walked.
  {
    TScanRequest request;
    request.Sources = {{DT_FOLDER, NameFromBytes(mount / "deep")}};
    TScanOrchestrator scan;
    scan.CreateStores(request, env);
    EXPECT_EQ(scan.Stores()[0]->Volume(), nullptr);
    EXPECT_TRUE(scan.Stores()[0]->FSlowMode);
  }
  // A CSV source never takes the whole-drive path.
  {
    mount.File("deep/x.csv", 0);
    TScanRequest request;
    request.Sources = {{DT_CSVFILE, NameFromBytes(mount / "deep/x.csv")}};
    request.FullScanNtfsIfPossible = true;
    TScanOrchestrator scan;
    scan.CreateStores(request, env);
    EXPECT_TRUE(scan.Stores()[0]->FSlowMode);
    EXPECT_TRUE(scan.Stores()[0]->FCsvImport);
  }
}

TEST(ScanOrchestration, WholeDriveReadSaysSoWhenTheFolderIsNotInTheVolume) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder mount;
  mount.Dir("not-in-the-volume");
  TScanEnvironment env = PlainEnvironment();
  env.Sources.Items = {NtfsDriveItem(mount.Path(), image)};
  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(mount / "not-in-the-volume")}};
  request.CtrlHeld = true;
  TScanOrchestrator scan;
  scan.CreateStores(request, env);
  TScanOutcome scanned = scan.Run();
  ASSERT_EQ(scanned.Errors.size(), 1u);
  EXPECT_EQ(scanned.Errors[0].Source, request.Sources[0].Path);
  EXPECT_NE(scanned.Errors[0].Message.find("was not found in the Master File Table"), std::string::npos)
      << scanned.Errors[0].Message;
  EXPECT_EQ(scanned.m[0], nullptr);
}

TEST(ScanOrchestration, WholeDriveReadOfAMountedVolume) {
  if (::geteuid() != 0 || !ntfs_images::HaveTool("ntfs-3g")) SKIP_OR_FAIL_IN_CI("needs root and ntfs-3g");
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder mount;
  if (TTempFolder::Run({"ntfs-3g", "-o", "ro", image, mount.Path()}) != 0) SKIP_OR_FAIL_IN_CI("cannot mount here");
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount.Path()};

  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(mount / "links-a")}};
  request.FullScanNtfsIfPossible = true;
  TScanOrchestrator scan;
  scan.CreateStores(request, TScanEnvironment::OfProcess(GetDrives(nullptr)));
  ASSERT_NE(scan.Stores()[0]->Volume(), nullptr);
  TScanOutcome scanned = scan.Run();
  ASSERT_TRUE(scanned.Errors.empty()) << scanned.Errors[0].Message;
  const auto direct = DirectScan(image);
  const PMFT_RECORD original = FindFolderBelow(direct->MFTRoot, u"links-a", u'/');
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(RecNosBelow(*scanned.m[0], scanned.m[0]->MFTRoot), RecNosBelow(*direct, original));
  // The mount point of the volume is the root of the tree, so the folder's paths are real.
  for (const TMFT_RECORD* r : scanned.m[0]->FFileList)
    if (r) {
      EXPECT_TRUE(std::filesystem::exists(NameToBytes(scanned.m[0]->GetFullPath(r))));
    }

  // The mount point itself is the drive, read through its table.
  TScanRequest drive;
  drive.Sources = {{DT_FOLDER, NameFromBytes(mount.Path())}};
  TScanOrchestrator whole;
  whole.CreateStores(drive, TScanEnvironment::OfProcess(GetDrives(nullptr)));
  ASSERT_NE(whole.Stores()[0]->Volume(), nullptr);
}

TEST(ScanOrchestration, MultipleSelectionTakesDrivesAndFoldersOnly) {
  const std::string image = Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  TTempFolder tmp;
  tmp.Dir("folder");
  tmp.Dir("mnt");
  TScanEnvironment env = PlainEnvironment();
  env.Sources.Items = {NtfsDriveItem(tmp / "mnt", image)};

  TScanRequest request;
  request.Multiple = true;
  request.Sources = {{DT_USERFOLDER, NameFromBytes(tmp / "folder")},
                     {env.Sources.Items[0].Kind, env.Sources.Items[0].Path},
                     {DT_USERFOLDER, NameFromBytes(tmp / "mnt")}};
  TScanOrchestrator scan;
  scan.CreateStores(request, env);
  ASSERT_EQ(scan.Stores().size(), 3u);
  EXPECT_TRUE(scan.Stores()[0]->FSlowMode);
  EXPECT_NE(scan.Stores()[1]->Volume(), nullptr);  // an NTFS drive: its table
  EXPECT_NE(scan.Stores()[2]->Volume(), nullptr);  // a custom folder that is that drive's mount point
  EXPECT_EQ(scan.CurrentDrive(), NameFromBytes(tmp / "mnt"));
  for (size_t i = 0; i < scan.Stores().size(); ++i) EXPECT_EQ(scan.Stores()[i]->index, static_cast<int>(i));

  // Any other kind of entry stops the command before anything is made.
  request.Sources.push_back({DT_MFTFILE, u"/x.mft"});
  TScanOrchestrator refused;
  EXPECT_THROW(refused.CreateStores(request, env), std::runtime_error);
  EXPECT_TRUE(refused.Stores().empty());
}

TEST(ScanOrchestration, AggregateProgress) {
  struct Case {
    std::vector<TStoreProgress> workers;
    TAggregateProgress want;
  };
  const Case cases[] = {
      {{}, {0, 0, 0}},
      // Every store weighted: by records.
      {{{50, 10, 2, 300}, {100, 5, 1, 100}}, {63, 15, 3}},
      // Rounding per store may pass 100 (17 + 17 + 17 + 50); it is capped.
      {{{100, 0, 0, 1}, {100, 0, 0, 1}, {100, 0, 0, 1}, {100, 0, 0, 3}}, {100, 0, 0}},
      // A walk has no weight: the plain mean.
      {{{50, 1, 1, 300}, {25, 2, 2, 0}}, {37, 3, 3}},
  };
  for (const Case& c : cases) {
    const TAggregateProgress a = AggregateScanProgress(c.workers);
    EXPECT_EQ(a.Percent, c.want.Percent);
    EXPECT_EQ(a.Files, c.want.Files);
    EXPECT_EQ(a.Folders, c.want.Folders);
  }
}
