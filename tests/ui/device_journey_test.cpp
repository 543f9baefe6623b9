// A portable device in the window, over the fake backend: the device and its storages
// in the source list, a storage scanned like a folder, and a device unplugged during
// the scan, which says so and keeps what was read.
#include "support/fake_devices.h"
#include "window_fixture.h"

TEST(DeviceJourney, StorageScannedAndAVanishingDeviceKeepsWhatWasRead) {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:3:4", "Phone");
  fake->Add("usb:3:4", "s1", kDeviceRootObject, "Internal storage", true);
  fake->Add("usb:3:4", "dcim", "s1", "DCIM", true);
  fake->Add("usb:3:4", "img", "dcim", "IMG_0001.jpg", false, 4096);
  fake->Add("usb:3:4", "music", "s1", "Music", true);
  fake->Add("usb:3:4", "song", "music", "song.mp3", false, 1024);

  TWindowFixture w({});
  w.Window().UsePortableDevices(fake);
  auto* sources = w.Find<QComboBox>("cbDrive");
  ASSERT_GE(sources->findText(QStringLiteral("Phone")), 0);
  const int storage = sources->findText(QStringLiteral("Phone/Internal storage"));
  ASSERT_GE(storage, 0);
  sources->setCurrentIndex(storage);
  w.Act("actScan")->trigger();
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();
  EXPECT_EQ(w.Tree()->model()->index(0, 0).data().toString(), QStringLiteral("Phone/Internal storage"));
  EXPECT_TRUE(w.Row({QStringLiteral("DCIM"), QStringLiteral("IMG_0001.jpg")}).isValid());
  EXPECT_TRUE(w.Row({QStringLiteral("Music"), QStringLiteral("song.mp3")}).isValid());

  // Unplugged after the storage was listed: the folders read stay, the error is shown.
  fake->VanishAfter("usb:3:4", 2);  // the path is looked up first, then the storage listed
  w.Act("actScan")->trigger();
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"错误"))) << w.Status().toStdString();
  EXPECT_TRUE(w.Status().contains(QStringLiteral("disconnected"))) << w.Status().toStdString();
  EXPECT_TRUE(w.Row({QStringLiteral("DCIM")}).isValid());
  EXPECT_TRUE(w.Row({QStringLiteral("Music")}).isValid());
  EXPECT_FALSE(w.Row({QStringLiteral("DCIM"), QStringLiteral("IMG_0001.jpg")}).isValid());
  EXPECT_TRUE(fake->AllClosed());
}
