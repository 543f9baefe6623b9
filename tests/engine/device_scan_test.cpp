// A portable device walked like a folder, over the fake backend: nested folders and
// storages, a folder named by its path inside the device, odd names that stay names,
// a device that vanishes mid-walk, and a device that lists a folder inside itself.
#include <gtest/gtest.h>

#include <set>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "support/fake_devices.h"
#include "support/temp_folder.h"

namespace {

// Phone: two storages; the internal one holds DCIM (with Camera inside) and Music.
std::shared_ptr<TFakeDeviceBackend> Phone() {
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:1:7", "  Phone ");
  fake->Add("usb:1:7", "s1", kDeviceRootObject, "Internal storage", true);
  fake->Add("usb:1:7", "s2", kDeviceRootObject, "SD card", true);
  fake->Add("usb:1:7", "dcim", "s1", "DCIM", true);
  fake->Add("usb:1:7", "img1", "dcim", "IMG_1.jpg", false, 1000, 1700000000);
  fake->Add("usb:1:7", "cam", "dcim", "Camera", true);
  fake->Add("usb:1:7", "mp4", "cam", "clip.mp4", false, 5000);
  // No original file name: the object's name stands in.
  fake->Add("usb:1:7", "img2", "dcim", "IMG_2.jpg", false, 2000, 0, "");
  fake->Add("usb:1:7", "music", "s1", "Music", true);
  fake->Add("usb:1:7", "song", "music", "song.mp3", false, 300);
  fake->Add("usb:1:7", "card", "s2", "notes.txt", false, 7);
  return fake;
}

struct TScanned {
  std::unique_ptr<TNTFS_FILES> Store;
  std::set<std::u16string> Paths;
  int64_t Folders = 0, Files = 0;
};

TScanned Scan(const std::u16string& source, std::shared_ptr<TFakeDeviceBackend> fake) {
  TScanned s;
  s.Store = TNTFS_FILES::CreateDevice(source, fake);
  s.Store->OnProgress = [&s](int, int, int64_t files, int64_t folders) {
    s.Files = files;
    s.Folders = folders;
  };
  s.Store->ProcessMFTRecords();
  for (PMFT_RECORD r : s.Store->FFileList)
    if (r) s.Paths.insert(s.Store->GetFullPath(r));
  return s;
}

const TMFT_RECORD* Named(const TNTFS_FILES& store, const std::u16string& name) {
  for (PMFT_RECORD r : store.FFileList)
    if (r && std::u16string(r->Filename, r->FilenameLen) == name) return r;
  return nullptr;
}

}  // namespace

TEST(DeviceScan, WholeDeviceAndAFolderOnItByName) {
  auto fake = Phone();
  TScanned all = Scan(u"Phone", fake);
  ASSERT_FALSE(all.Store->WasError) << all.Store->ErrorMEssage;
  EXPECT_EQ(all.Paths, (std::set<std::u16string>{
                           u"Phone", u"Phone/Internal storage", u"Phone/SD card", u"Phone/Internal storage/DCIM",
                           u"Phone/Internal storage/DCIM/IMG_1.jpg", u"Phone/Internal storage/DCIM/Camera",
                           u"Phone/Internal storage/DCIM/Camera/clip.mp4", u"Phone/Internal storage/DCIM/IMG_2.jpg",
                           u"Phone/Internal storage/Music", u"Phone/Internal storage/Music/song.mp3",
                           u"Phone/SD card/notes.txt"}));
  // Storages are folders; each folder counted once.
  EXPECT_TRUE(Named(*all.Store, u"SD card")->IsFolder());
  EXPECT_EQ(all.Folders, 5);
  EXPECT_EQ(all.Files, 5);
  const TMFT_RECORD* clip = Named(*all.Store, u"clip.mp4");
  EXPECT_EQ(clip->FileSize, 5000u);
  EXPECT_EQ(clip->AllocSize, 5000u);
  EXPECT_DOUBLE_EQ(Named(*all.Store, u"IMG_1.jpg")->ModifiedDate, 25569.0 + 1700000000.0 / 86400.0);
  EXPECT_EQ(Named(*all.Store, u"IMG_2.jpg")->ModifiedDate, 0.0);
  EXPECT_TRUE(fake->AllClosed());

  // Names are matched without regard to case, and only that folder is walked.
  TScanned dcim = Scan(u"phone/INTERNAL storage//dcim", fake);
  ASSERT_FALSE(dcim.Store->WasError) << dcim.Store->ErrorMEssage;
  EXPECT_EQ(dcim.Paths, (std::set<std::u16string>{
                            u"phone/INTERNAL storage//dcim", u"phone/INTERNAL storage//dcim/IMG_1.jpg",
                            u"phone/INTERNAL storage//dcim/Camera", u"phone/INTERNAL storage//dcim/Camera/clip.mp4",
                            u"phone/INTERNAL storage//dcim/IMG_2.jpg"}));

  // A folder the device does not have, and a device that is not attached: an error,
  // an empty root, never a walk of something else.
  for (const char16_t* missing : {u"Phone/Internal storage/Nope", u"Tablet"}) {
    TScanned none = Scan(missing, fake);
    EXPECT_TRUE(none.Store->WasError) << NameToBytes(missing);
    EXPECT_EQ(none.Paths.size(), 1u) << NameToBytes(missing);
  }
}

// A device's names come from the device. A name with "/" or ".." stays the name of one
// entry, and a device that calls itself like a folder of this machine never leads to a
// walk of that folder, also when it is not attached.
TEST(DeviceScan, OddNamesStayNames) {
  TTempFolder local;
  local.File("secret.txt", 10);
  const std::string deviceName = local.Path();  // "/tmp/qv-test-.../"
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:2:3", deviceName);
  fake->Add("usb:2:3", "s", kDeviceRootObject, "..", true);
  fake->Add("usb:2:3", "a", "s", "../../etc", true);
  fake->Add("usb:2:3", "b", "a", "a/b", false, 1);
  fake->Add("usb:2:3", "c", "a", "tab\there\x01", false, 2);
  fake->Add("usb:2:3", "d", "a", "\xff\xfe.bin", false, 3);
  fake->Add("usb:2:3", "e", "a", "", false, 4);  // no name at all: skipped

  TScanned s = Scan(NameFromBytes(deviceName), fake);
  ASSERT_FALSE(s.Store->WasError) << s.Store->ErrorMEssage;
  EXPECT_EQ(s.Store->FFileList.size(), 6u);
  const TMFT_RECORD* up = Named(*s.Store, u"..");
  const TMFT_RECORD* etc = Named(*s.Store, u"../../etc");
  ASSERT_TRUE(up && etc);
  EXPECT_EQ(etc->ParentMFTRec, up);
  EXPECT_EQ(up->ParentMFTRec, s.Store->MFTRoot);
  for (const std::u16string& name : {std::u16string(u"a/b"), std::u16string(u"tab\there\x01"), NameFromBytes("\xff\xfe.bin")}) {
    const TMFT_RECORD* r = Named(*s.Store, name);
    ASSERT_TRUE(r) << NameToBytes(name);
    EXPECT_EQ(r->ParentMFTRec, etc);
  }
  EXPECT_EQ(NameToBytes(std::u16string(Named(*s.Store, NameFromBytes("\xff\xfe.bin"))->Filename, 6)), "\xff\xfe.bin");
  EXPECT_FALSE(Named(*s.Store, u"secret.txt"));

  // The device gone: the same name finds nothing, and the local folder stays unread.
  auto none = std::make_shared<TFakeDeviceBackend>();
  TScanned gone = Scan(NameFromBytes(deviceName), none);
  EXPECT_TRUE(gone.Store->WasError);
  EXPECT_FALSE(Named(*gone.Store, u"secret.txt"));
  EXPECT_EQ(gone.Paths.size(), 1u);

  // The path inside the device is matched name by name: ".." is the object named so.
  TScanned inner = Scan(NameFromBytes(deviceName + "/../../../etc"), fake);
  EXPECT_TRUE(inner.Store->WasError);  // "../../etc" is one name, not three
  EXPECT_EQ(inner.Paths.size(), 1u);
}

TEST(DeviceScan, VanishingDeviceKeepsWhatWasRead) {
  auto fake = Phone();
  // The root, the storages and the internal one are listed; then it is unplugged.
  fake->VanishAfter("usb:1:7", 2);
  TScanned s = Scan(u"Phone", fake);
  EXPECT_TRUE(s.Store->WasError);
  EXPECT_NE(s.Store->ErrorMEssage.find("disconnected"), std::string::npos) << s.Store->ErrorMEssage;
  EXPECT_TRUE(s.Paths.count(u"Phone/Internal storage/DCIM"));
  EXPECT_TRUE(s.Paths.count(u"Phone/Internal storage/Music"));
  EXPECT_FALSE(s.Paths.count(u"Phone/Internal storage/DCIM/IMG_1.jpg"));
  EXPECT_TRUE(fake->AllClosed());
}

TEST(DeviceScan, FolderListingItselfIsWalkedOnce) {
  auto fake = Phone();
  fake->Link("usb:1:7", "cam", "dcim");  // Camera lists its own parent
  fake->Link("usb:1:7", "cam", "cam");   // and itself
  TScanned s = Scan(u"Phone/Internal storage/DCIM", fake);
  ASSERT_FALSE(s.Store->WasError) << s.Store->ErrorMEssage;
  EXPECT_LT(fake->Listings("usb:1:7"), 10);
  EXPECT_TRUE(s.Paths.count(u"Phone/Internal storage/DCIM/Camera/clip.mp4"));
}
