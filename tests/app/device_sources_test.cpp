// Portable devices in the source list, and a device scanned by the orchestration on its
// own thread while the list is being built again on this one.
#include <gtest/gtest.h>

#include "app/device_sources.h"
#include "app/scan_orchestration.h"
#include "base/name_codec.h"
#include "support/fake_devices.h"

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
  ASSERT_EQ(list.Items.size(), before + 4);
  EXPECT_EQ(list.Items[0].Path, u"/home/me/photos");
  EXPECT_EQ(list.Items[1].Path, u"Phone");
  EXPECT_EQ(list.Items[5].Kind, DT_FOLDER);  // Select Folder... follows
  EXPECT_TRUE(list.Items[5].Path.empty());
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
  EXPECT_EQ(scanned.m[0]->MFTRoot->SubFoldersTotSize, 20u * 50u * 10u);
  EXPECT_EQ(scanned.m[0]->MFTRoot->SubFoldersNumFiles, 1000);
  EXPECT_TRUE(fake->AllClosed());

  // Unplugged in the middle: the error names the source, the entries read stay.
  fake->VanishAfter("usb:1:2", 5);
  scan.CreateStores(TScanRequest::Of(DT_MTPDEVICE, u"Phone"), env);
  scanned = scan.Run();
  ASSERT_EQ(scanned.Errors.size(), 1u);
  EXPECT_EQ(scanned.Errors[0].Source, u"Phone");
  ASSERT_TRUE(scanned.m[0]);
  EXPECT_GT(scanned.m[0]->MFTRoot->SubFoldersNumFiles, 0);
  EXPECT_LT(scanned.m[0]->MFTRoot->SubFoldersNumFiles, 1000);
}
