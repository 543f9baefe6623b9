// Portable devices in the source list, and a device scanned by the orchestration on its
// own thread while the list is being built again on this one; the folders the device
// browser offers, each scanned as a custom folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>

#include "app/device_folders.h"
#include "app/device_sources.h"
#include "app/scan_orchestration.h"
#include "base/name_codec.h"
#include "support/fake_devices.h"
#include "support/temp_folder.h"

TEST(DeviceSources, DevicesWithTheirStoragesBeforeTheBrowseEntries) {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:1:2", " Phone ");
  fake->Add("usb:1:2", "s1", kDeviceRootObject, "Internal storage", true);
  fake->Add("usb:1:2", "s2", kDeviceRootObject, "SD card", true);
  fake->AddDevice("usb:1:3", "", "Canon camera");  // no name: its description
  const std::vector<TSourceItem> items = DeviceSourceItems(fake);
  std::vector<std::u16string> paths;
  for (const TSourceItem& item : items) {
    EXPECT_EQ(item.Kind, DT_MTPDEVICE);
    paths.push_back(item.Path);
  }
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"Phone", u"Phone/Internal storage", u"Phone/SD card", u"Canon camera"}));
  EXPECT_TRUE(fake->AllClosed());

  TSourceList list = BuildSourceList({}, {u"/home/me/photos"}, "/home/me");
  const size_t before = list.Items.size();
  AddDeviceSources(list, items);
  ASSERT_EQ(list.Items.size(), before + 5);
  EXPECT_EQ(list.Items[0].Path, u"/home/me/photos");
  EXPECT_EQ(list.Items[1].Path, u"Phone");
  EXPECT_EQ(list.Items[5].Kind, DT_DEVICEFOLDER);  // browsing the devices' folders
  EXPECT_EQ(list.Items[6].Kind, DT_FOLDER);        // Select Folder... follows
  EXPECT_TRUE(list.Items[6].Path.empty());
}

TEST(DeviceSources, ScannedOnItsThreadWhileTheListIsBuiltAgain) {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:1:2", "Phone");
  fake->Add("usb:1:2", "s1", kDeviceRootObject, "Internal storage", true);
  int id = 0;
  for (int f = 0; f < 20; ++f) {
    const std::string folder = "f" + std::to_string(f);
    fake->Add("usb:1:2", folder, "s1", folder, true);
    for (int i = 0; i < 50; ++i) fake->Add("usb:1:2", "o" + std::to_string(++id), folder, std::to_string(i) + ".jpg", false, 10);
  }
  TScanEnvironment env;
  env.Devices = fake;
  // A device whose name is a mount point is still the device.
  env.Sources.Items = {{u"[/mnt]", DT_DRIVE, u"/mnt", "/dev/sdz1", "ext4"}};
  TScanOrchestrator scan;
  scan.CreateStores(TScanRequest::Of(DT_MTPDEVICE, u"Phone/Internal storage"), env);
  TScanWaitHooks hooks;
  int lists = 0;
  hooks.Idle = [&] { lists += DeviceSourceItems(fake).size() == 2 ? 1 : 0; };
  hooks.IdleMs = 1;
  TScanOutcome scanned = scan.Run(hooks);
  (void)lists;  // the lists made meanwhile only need to have been made safely
  ASSERT_TRUE(scanned.Errors.empty()) << scanned.Errors[0].Message;
  ASSERT_EQ(scanned.m.size(), 1u);
  EXPECT_EQ(scanned.m[0]->MFTRoot->SubFoldersTotSize(), 20u * 50u * 10u);
  EXPECT_EQ(scanned.m[0]->MFTRoot->SubFoldersNumFiles(), 1000);
  EXPECT_TRUE(fake->AllClosed());

  // Unplugged in the middle: the error names the source, the entries read stay.
  fake->VanishAfter("usb:1:2", 5);
  scan.CreateStores(TScanRequest::Of(DT_MTPDEVICE, u"Phone"), env);
  scanned = scan.Run();
  ASSERT_EQ(scanned.Errors.size(), 1u);
  EXPECT_EQ(scanned.Errors[0].Source, u"Phone");
  ASSERT_TRUE(scanned.m[0]);
  EXPECT_GT(scanned.m[0]->MFTRoot->SubFoldersNumFiles(), 0);
  EXPECT_LT(scanned.m[0]->MFTRoot->SubFoldersNumFiles(), 1000);
}

namespace {

// The names of the files directly inside the root of a scan's only store.
std::set<std::u16string> FilesAtRoot(const TScanOutcome& scanned) {
  std::set<std::u16string> files;
  const TNTFS_FILES& s = *scanned.m.at(0);
  for (PMFT_RECORD r : s.FFileList)
    if (r && r->ParentMFTRec == s.MFTRoot && !r->IsFolder()) files.insert(std::u16string(r->Filename, r->FilenameLen));
  return files;
}

}  // namespace

// Every folder the device browser offers scans, kept as a custom folder, to exactly that
// folder: nested ones, names alike but for case, "..", control characters. A name with
// "/" cannot be reached by a "/"-joined name, so neither it nor anything below it is
// offered; nor is a device whose name reads as a path of this machine.
TEST(DeviceFolders, EachFolderOfferedScansToItselfAndNoOther) {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:1:2", "Phone");
  const struct {
    const char* Id;
    const char* Parent;
    const char* Name;
    const char16_t* Source;  // empty: not offered
  } folders[] = {
      {"s1", kDeviceRootObject, "Internal storage", u"Phone/Internal storage"},
      {"dcim", "s1", "DCIM", u"Phone/Internal storage/DCIM"},
      {"cam", "dcim", "Camera", u"Phone/Internal storage/DCIM/Camera"},
      {"Music", "s1", "Music", u"Phone/Internal storage/Music"},
      {"music", "s1", "music", u"Phone/Internal storage/music"},
      {"up", "s1", "..", u"Phone/Internal storage/.."},
      {"ctl", "up", "tab\there\n", u"Phone/Internal storage/../tab\there\n"},
      {"slash", "s1", "a/b", u""},
      {"below", "slash", "below", u""},
      {"s2", kDeviceRootObject, "SD/card", u""},
  };
  for (const auto& f : folders) {
    fake->Add("usb:1:2", f.Id, f.Parent, f.Name, true);
    fake->Add("usb:1:2", std::string("in-") + f.Id, f.Id, std::string("in-") + f.Id, false, 1);
  }
  fake->Add("usb:1:2", "notes", "slash", "notes.txt", false, 5);  // a file: never offered
  fake->AddDevice("usb:1:3", "/tmp");
  fake->Add("usb:1:3", "t1", kDeviceRootObject, "Storage", true);

  TDeviceFolderBrowser browser(fake);
  std::vector<TDeviceFolder> offered = browser.Devices();
  for (size_t i = 0; i < offered.size(); ++i)
    for (const TDeviceFolder& f : browser.Folders(offered[i])) offered.push_back(f);
  std::map<std::string, std::u16string> sources;  // object (device name for a device) → source
  for (const TDeviceFolder& f : offered)
    sources[f.Object == kDeviceRootObject ? NameToBytes(f.Name) : f.Object] = f.Source;
  std::map<std::string, std::u16string> expected{{"Phone", u"Phone"}, {"/tmp", u""}, {"t1", u""}};
  for (const auto& f : folders) expected[f.Id] = f.Source;
  EXPECT_EQ(sources, expected);
  EXPECT_TRUE(fake->AllClosed());

  TScanEnvironment env;
  env.Devices = fake;
  for (const TDeviceFolder& f : offered) {
    if (f.Source.empty() || f.Object == kDeviceRootObject) continue;
    SCOPED_TRACE(NameToBytes(f.Source));
    TScanOrchestrator scan;
    scan.CreateStores(TScanRequest::Of(DT_USERFOLDER, f.Source), env);
    const TScanOutcome scanned = scan.Run();
    ASSERT_TRUE(scanned.Errors.empty()) << scanned.Errors[0].Message;
    EXPECT_EQ(scanned.Sources.at(0).Kind, DT_MTPDEVICE);  // walked as a device, watched by no monitor
    EXPECT_EQ(FilesAtRoot(scanned), (std::set<std::u16string>{u"in-" + NameFromBytes(f.Object)}));
  }

  // The source list offers no storage a name cannot reach either.
  std::vector<std::u16string> listed;
  for (const TSourceItem& item : DeviceSourceItems(fake)) listed.push_back(item.Path);
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Phone", u"Phone/Internal storage", u"/tmp", u"/tmp/Storage"}));
}

// A device's name is no path of this machine: a device called "/tmp" reports no figures
// of the /tmp file system, and a custom folder that names a device not attached is an
// error, never a folder taken relative to the working directory.
TEST(DeviceFolders, DeviceNamesAreNeverLookedUpInTheFileSystem) {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:1:3", "/tmp");
  fake->Add("usb:1:3", "t1", kDeviceRootObject, "Storage", true);
  TScanEnvironment env;
  env.Devices = fake;
  TScanOrchestrator scan;
  scan.CreateStores(TScanRequest::Of(DT_MTPDEVICE, u"/tmp"), env);
  TScanOutcome scanned = scan.Run();
  ASSERT_TRUE(scanned.Errors.empty()) << scanned.Errors[0].Message;
  EXPECT_FALSE(scanned.ds.at(0).hastotalandfreespace);
  EXPECT_EQ(scanned.ds[0].itempath, u"/tmp");

  TTempFolder here;
  here.Dir("Tablet");
  here.File("Tablet/secret.txt", 10);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(here.Path().c_str()), 0);
  scan.CreateStores(TScanRequest::Of(DT_USERFOLDER, u"Tablet"), env);
  scanned = scan.Run();
  ASSERT_EQ(chdir(before), 0);
  ASSERT_EQ(scanned.Errors.size(), 1u);
  EXPECT_NE(scanned.Errors[0].Message.find("No portable device"), std::string::npos) << scanned.Errors[0].Message;
}
