// A portable device in the window, over the fake backend: the device and its storages
// in the source list, a storage scanned like a folder, and a device unplugged during
// the scan, which says so and keeps what was read. The device browser: a folder deep on
// a device chosen by keys from the window and from Select Multiple (where it is kept as
// a custom folder), a device unplugged while browsing, and names no path can reach.
#include <QElapsedTimer>
#include <QTreeWidget>
#include <fstream>

#include "app/config_location.h"
#include "select_multiple_fixture.h"
#include "support/fake_devices.h"
#include "window_fixture.h"

namespace {

// Phone: Internal storage with DCIM (a picture and Camera with a clip) and Music; a
// storage whose name holds "/", with a folder whose name holds a line break.
std::shared_ptr<TFakeDeviceBackend> Phone() {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:3:4", "Phone");
  fake->Add("usb:3:4", "s1", kDeviceRootObject, "Internal storage", true);
  fake->Add("usb:3:4", "dcim", "s1", "DCIM", true);
  fake->Add("usb:3:4", "img", "dcim", "IMG_0001.jpg", false, 4096);
  fake->Add("usb:3:4", "cam", "dcim", "Camera", true);
  fake->Add("usb:3:4", "clip", "cam", "clip.mp4", false, 8192);
  fake->Add("usb:3:4", "music", "s1", "Music", true);
  fake->Add("usb:3:4", "song", "music", "song.mp3", false, 1024);
  fake->Add("usb:3:4", "s2", kDeviceRootObject, "SD/card", true);
  fake->Add("usb:3:4", "odd", "s2", "line\nbreak", true);
  return fake;
}

// The device browser as a user meets it: keys on its tree, what it shows.
struct TDeviceBrowser {
  QWidget* Owner;
  QDialog* Dialog() {
    for (QDialog* d : Owner->findChildren<QDialog*>(QStringLiteral("frmDeviceFolder")))
      if (d->isVisible()) return d;
    return nullptr;
  }
  // Open, and done with the listing it started with.
  bool Opened() { return QTest::qWaitFor([&] { return Dialog() != nullptr; }, 5000) && Idle(); }
  bool Idle() { return QTest::qWaitFor([&] { return Note() != Tr(u"正在读取设备..."); }, 5000); }
  QTreeWidget* Tree() { return Dialog()->findChild<QTreeWidget*>(QStringLiteral("tvDeviceFolders")); }
  QString Note() {
    auto* note = Dialog()->findChild<QLabel*>(QStringLiteral("lblDeviceNote"));
    return note->isVisibleTo(Dialog()) ? note->text() : QString();
  }
  QString Current() { return Tree()->currentItem() ? Tree()->currentItem()->text(0) : QString(); }
  bool CanChoose() { return Dialog()->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled(); }
  void Key(Qt::Key key) { QTest::keyClick(Tree(), key); }
  // Right opens the current entry, and once it is listed, steps to its first folder.
  void Enter() {
    Key(Qt::Key_Right);
    ASSERT_TRUE(Idle());
    Key(Qt::Key_Right);
  }
};

void ActivateWindow(TWindowFixture& w) {
  w.Window().activateWindow();
  QApplication::setActiveWindow(&w.Window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.Window()));
}

std::vector<QString> Sorted(std::vector<QString> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(DeviceJourney, StorageScannedAndAVanishingDeviceKeepsWhatWasRead) {
  auto fake = Phone();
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

TEST(DeviceBrowserJourney, AFolderDeepOnADeviceIsChosenByKeysAndScannedAlone) {
  auto fake = Phone();
  TWindowFixture w({});
  w.Window().UsePortableDevices(fake);
  auto* sources = w.Find<QComboBox>("cbDrive");
  const int entry = sources->findText(QLatin1Char('<') + Tr(u"选择设备文件夹") + QStringLiteral("...>"));
  ASSERT_GE(entry, 1);
  EXPECT_EQ(sources->itemText(entry - 1), QStringLiteral("Phone/Internal storage"));  // after the devices

  ActivateWindow(w);
  // Posted events (a language change rebuilds the source list, listing the devices) are
  // delivered by now.
  const int listed = fake->Listings("usb:3:4");
  w.Key(Qt::Key_F3, Qt::ControlModifier);
  TDeviceBrowser b{&w.Window()};
  ASSERT_TRUE(b.Opened());
  EXPECT_EQ(b.Dialog()->windowTitle(), Tr(u"选择设备文件夹"));
  EXPECT_EQ(b.Current(), QStringLiteral("Phone"));
  EXPECT_EQ(fake->Listings("usb:3:4"), listed);  // nothing is asked before it is opened
  b.Enter();
  EXPECT_EQ(b.Current(), QStringLiteral("Internal storage"));
  b.Enter();
  EXPECT_EQ(b.Current(), QStringLiteral("DCIM"));  // files are not shown
  b.Enter();
  EXPECT_EQ(b.Current(), QStringLiteral("Camera"));
  EXPECT_EQ(fake->Listings("usb:3:4"), listed + 3);
  b.Key(Qt::Key_Return);

  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();
  EXPECT_EQ(w.ChildNames(QModelIndex()), std::vector<QString>{QStringLiteral("Phone/Internal storage/DCIM/Camera")});
  EXPECT_EQ(w.ChildNames(w.Row({})), std::vector<QString>{QStringLiteral("clip.mp4")});
  EXPECT_EQ(sources->currentIndex(), entry);

  // F5 scans the same folder again without asking.
  fake->Add("usb:3:4", "clip2", "cam", "clip2.mp4", false, 100);
  w.Act("actScan")->trigger();
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_EQ(b.Dialog(), nullptr);
  EXPECT_EQ(Sorted(w.ChildNames(w.Row({}))), (std::vector<QString>{QStringLiteral("clip.mp4"), QStringLiteral("clip2.mp4")}));
  EXPECT_TRUE(fake->AllClosed());
}

TEST(DeviceBrowserJourney, ADeviceFolderAddedInSelectMultipleIsScannedAsADeviceAndKeptForTheNextStart) {
  auto fake = Phone();
  TTempFolder config;
  const QString dcim = QStringLiteral("Phone/Internal storage/DCIM");
  {
    TWindowFixture w({}, config.Path());
    w.Window().UsePortableDevices(fake);
    TSelectMultiple sm{w};
    sm.Open();
    QTest::mouseClick(w.Find<QPushButton>("btnAddDeviceFolder"), Qt::LeftButton);
    TDeviceBrowser b{sm.Dialog()};
    ASSERT_TRUE(b.Opened());
    b.Enter();
    b.Enter();
    ASSERT_EQ(b.Current(), QStringLiteral("DCIM"));
    b.Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sm.Entry(dcim) != nullptr; }, 5000));
    EXPECT_FALSE(sm.IsChecked(dcim));
    sm.Activate(sm.Dialog());
    sm.Click(dcim);
    sm.Ok();
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();
    EXPECT_EQ(w.ChildNames(QModelIndex()), std::vector<QString>{dcim});
    EXPECT_EQ(Sorted(w.ChildNames(w.Row({}))), (std::vector<QString>{QStringLiteral("Camera"), QStringLiteral("IMG_0001.jpg")}));
    EXPECT_EQ(TIniFile(config / kConfigFileName).ReadString("CustomFolders", "CustomFolder1", ""), dcim.toStdString());

    sm.Open();
    EXPECT_TRUE(sm.IsChecked(dcim));
    sm.Cancel();
  }
  // The next start offers it among the custom folders, and scanning it walks the device.
  TWindowFixture w({}, config.Path());
  w.Window().UsePortableDevices(fake);
  auto* sources = w.Find<QComboBox>("cbDrive");
  const int i = sources->findText(dcim);
  ASSERT_GE(i, 0);
  sources->setCurrentIndex(i);
  w.Act("actScan")->trigger();
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();
  EXPECT_TRUE(w.Row({QStringLiteral("Camera"), QStringLiteral("clip.mp4")}).isValid());
  EXPECT_FALSE(w.Row({QStringLiteral("Music")}).isValid());
  EXPECT_TRUE(fake->AllClosed());
}

// A phone can take seconds to list a large folder; closing the browser meanwhile does
// not wait for it, and the listing's end finds no dialog to fill.
TEST(DeviceBrowserJourney, ClosingWhileADeviceIsListingDoesNotWaitForIt) {
  auto fake = Phone();
  TWindowFixture w({});
  w.Window().UsePortableDevices(fake);
  QApplication::processEvents();
  w.Act("actSelectDeviceFolder")->trigger();
  TDeviceBrowser b{&w.Window()};
  ASSERT_TRUE(b.Opened());
  fake->SlowListings("usb:3:4", 2000);
  const int listed = fake->Listings("usb:3:4");
  b.Key(Qt::Key_Right);
  EXPECT_EQ(b.Note(), Tr(u"正在读取设备..."));
  QElapsedTimer closing;
  closing.start();
  b.Key(Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return b.Dialog() == nullptr; }, 2000));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dialog is deleted on close
  EXPECT_LT(closing.elapsed(), 1000) << "the window waited for the device";
  // The listing still ends (the backend sees it) and nothing is shown for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake->Listings("usb:3:4") == listed + 1; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake->AllClosed(); }, 2000));
}

TEST(DeviceBrowserJourney, ADeviceUnpluggedWhileBrowsingIsNamedAndNothingOnItCanBeChosen) {
  auto fake = Phone();
  TWindowFixture w({});
  w.Window().UsePortableDevices(fake);
  QApplication::processEvents();  // a posted language change lists the devices again
  fake->VanishAfter("usb:3:4", 1);  // the storages are listed, then it is gone
  w.Act("actSelectDeviceFolder")->trigger();
  TDeviceBrowser b{&w.Window()};
  ASSERT_TRUE(b.Opened());
  b.Enter();
  EXPECT_EQ(b.Current(), QStringLiteral("Internal storage"));
  EXPECT_TRUE(b.CanChoose());
  b.Key(Qt::Key_Right);
  ASSERT_TRUE(b.Idle());
  EXPECT_EQ(b.Note(), Tr(u"设备已断开连接") + QStringLiteral(": Phone"));
  EXPECT_FALSE(b.CanChoose());
  EXPECT_TRUE(b.Tree()->topLevelItem(0)->isDisabled());
  b.Key(Qt::Key_Return);  // nothing to choose: the dialog stays
  EXPECT_NE(b.Dialog(), nullptr);
  EXPECT_FALSE(w.Scanning());
  b.Key(Qt::Key_Escape);
  EXPECT_EQ(b.Dialog(), nullptr);
  EXPECT_FALSE(w.Scanning());
  EXPECT_TRUE(fake->AllClosed());
}

// A device's names are shown as names: a control character as the replacement mark, so
// a name stays one line. A storage whose name holds "/" is shown and opened, but neither it nor
// anything in it can be chosen: no "/"-joined source name reaches it. The captions
// follow the language; with QV_SCREENSHOT_DIR set, pictures of the browser and of
// Select Multiple are saved there for a look.
TEST(DeviceBrowserJourney, NamesNoPathCanReachAreShownButNotOfferedInBothLanguages) {
  for (const char* language : {"en", "zh_CN"}) {
    SCOPED_TRACE(language);
    const bool english = std::string(language) == "en";
    auto fake = Phone();
    TTempFolder config;
    std::ofstream(config / kConfigFileName) << "[frmQuorvelMain]\nlanguage=" << language << "\n";
    TWindowFixture w({}, config.Path());
    w.Window().UsePortableDevices(fake);
    w.Act("actSelectDeviceFolder")->trigger();
    TDeviceBrowser b{&w.Window()};
    ASSERT_TRUE(b.Opened());
    EXPECT_EQ(b.Dialog()->windowTitle(), english ? QStringLiteral("Select Device Folder") : QStringLiteral("选择设备文件夹"));
    b.Key(Qt::Key_Right);
    ASSERT_TRUE(b.Idle());
    b.Key(Qt::Key_Down);
    b.Key(Qt::Key_Down);
    ASSERT_EQ(b.Current(), QStringLiteral("SD/card"));
    EXPECT_FALSE(b.CanChoose());
    EXPECT_EQ(b.Note(), english ? QStringLiteral("A name on this path contains \"/\", so it cannot be chosen")
                                : QStringLiteral("此路径中有名称包含 \"/\", 无法选择"));
    b.Enter();
    EXPECT_EQ(b.Current(), QStringLiteral("line\uFFFDbreak"));
    EXPECT_FALSE(b.CanChoose());
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
      b.Dialog()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/device-folder-%1.png").arg(language));
    b.Key(Qt::Key_Escape);

    TSelectMultiple sm{w};
    sm.Open();
    EXPECT_EQ(w.Find<QPushButton>("btnAddDeviceFolder")->text(),
              english ? QStringLiteral("Add Device Folder...") : QStringLiteral("添加设备文件夹..."));
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
      sm.Dialog()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/select-multiple-devices-%1.png").arg(language));
    sm.Cancel();
  }
}
