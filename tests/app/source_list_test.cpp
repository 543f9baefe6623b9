// The scan-source list built from drives and the configuration, the capacity figures of
// a source, and how a command-line target selects an entry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "app/command_target.h"
#include "app/drive_utils.h"
#include "app/ini_file.h"
#include "app/source_list.h"
#include "base/name_codec.h"
#include "support/temp_folder.h"
#include "support/test_requirements.h"

namespace {

// Fills a TDriveProbe the way a mount scan would: the file system type follows the ntfs flag
// (ntfs3 or ext4), and a size of 0 means no known size, so HasSize stays false.
TDriveProbe Probe(std::string point, TDriveMountKind kind, bool ntfs = false, bool readable = false,
                  std::string label = {}, uint64_t size = 0, std::string source = "/dev/sdx1",
                  std::string bindTarget = {}) {
  TDriveProbe p;
  p.Mount.MountPoint = std::move(point);
  p.Mount.Kind = kind;
  p.Mount.NtfsType = ntfs;
  p.Mount.Source = std::move(source);
  p.Mount.BindTarget = std::move(bindTarget);
  p.Mount.FsType = ntfs ? "ntfs3" : "ext4";
  p.NtfsReadable = readable;
  p.Label = std::move(label);
  p.HasSize = size != 0;
  p.Size = size;
  return p;
}

// Whole gibibytes only: the shift drops the remainder, so 400ull << 30 gives "400 GB" and 1.5 GiB
// would read "1 GB".
std::u16string Gb(uint64_t bytes) { return NameFromBytes(std::to_string(bytes >> 30) + " GB"); }

}  // namespace

TEST(SourceList, DrivesFoldersAndFixedEntries) {
  const std::vector<TDriveProbe> drives = {
      Probe("/", TDriveMountKind::Local, false, false, "", 100ull << 30),
      Probe("/home", TDriveMountKind::Local, false, false, "Home", 400ull << 30),
      Probe("/mnt/win", TDriveMountKind::Local, true, true, "Windows", 200ull << 30),
      Probe("/mnt/locked", TDriveMountKind::Local, true, false),
      Probe("/mnt/nas", TDriveMountKind::Network, false, false, "", 0, "nas:/export"),
      Probe("/srv/p", TDriveMountKind::Bind, false, false, "", 0, "/dev/sda3", "/home/u/p"),
  };
  // The arguments are the probes, the custom folders from the configuration, the home folder used
  // to choose the default entry, and the size formatter.
  const TSourceList list = BuildSourceList(drives, {u"/home/u/Music", u"/data/\u00e4"}, "/home/u", Gb);

  struct Row {
    std::u16string text;
    TSourceKind kind;
    std::u16string path;
  };
  // Drives come first in probe order, then custom folders, then the four fixed entries. A network
  // mount shows its source in brackets, a bind mount its target, and an NTFS drive whose device
  // cannot be read falls back to a plain drive.
  const Row rows[] = {
      {u"[/] (100 GB)", DT_DRIVE, u"/"},
      {u"[/home] Home (400 GB)", DT_DRIVE, u"/home"},
      {u"[/mnt/win] Windows (200 GB)", DT_NTFSDRIVE, u"/mnt/win"},
      {u"[/mnt/locked]", DT_DRIVE, u"/mnt/locked"},  // NTFS, but its device cannot be read
      {u"[/mnt/nas] (nas:/export)", DT_NETWORK, u"/mnt/nas"},
      {u"[/srv/p] (/home/u/p)", DT_SUBST, u"/srv/p"},
      {u"/home/u/Music", DT_USERFOLDER, u"/home/u/Music"},
      {u"/data/\u00e4", DT_USERFOLDER, u"/data/\u00e4"},
      {u"<\u9009\u62e9\u6587\u4ef6\u5939...>", DT_FOLDER, u""},
      {u"<\u9009\u62e9\u591a\u4e2a...>", DT_MULTIPLE, u""},
      {u"<MFT \u6587\u4ef6>", DT_MFTFILE, u""},
      {u"<CSV \u6587\u4ef6>", DT_CSVFILE, u""},
  };
  ASSERT_EQ(list.Items.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(list.Items[i].Text, rows[i].text) << i;
    EXPECT_EQ(list.Items[i].Kind, rows[i].kind) << i;
    EXPECT_EQ(list.Items[i].Path, rows[i].path) << i;
  }
  // Both "/" and "/home" hold /home/u; the longer mount point wins.
  EXPECT_EQ(list.DefaultIndex, 1);  // /home holds the home folder, more closely than /
  // A trailing slash is ignored when matching a drive's mount point.
  EXPECT_EQ(list.IndexOfDrive(u"/mnt/win/"), 2);
  EXPECT_EQ(list.IndexOfDrive(u"/home/u/Music"), -1);  // a custom folder is no drive
  EXPECT_EQ(list.IndexOfText(u"[/mnt/nas] (nas:/export)"), 4);
  // Index 11 is 6 drives, plus 2 custom folders, plus the fourth fixed entry.
  EXPECT_EQ(list.IndexOfKind(DT_CSVFILE), 11);

  // Without a size formatter, and with the home folder elsewhere.
  const TSourceList plain = BuildSourceList(drives, {}, "/opt/elsewhere");
  // Without a formatter the size suffix is left out and the label stays.
  EXPECT_EQ(plain.Items[1].Text, u"[/home] Home");
  EXPECT_EQ(plain.DefaultIndex, 0);  // "/" holds every path
  // "/home" does not hold "/homework".
  const TSourceList other = BuildSourceList({drives[1], drives[2]}, {}, "/homework");
  // The match stops at the slash, so no drive holds /homework and the first entry becomes the
  // default.
  EXPECT_EQ(other.DefaultIndex, 0);
  // No drives at all: Select Folder comes first and is selected.
  const TSourceList none = BuildSourceList({}, {}, "/home/u");
  // Only the four fixed entries remain.
  ASSERT_EQ(none.Items.size(), 4u);
  EXPECT_EQ(none.Items[none.DefaultIndex].Kind, DT_FOLDER);
}

TEST(SourceList, CustomFoldersFromTheConfiguration) {
  TIniFile ini;
  ini.LoadFromText("[CustomFolders]\nNumCustomFolders=4\nCustomFolder1=/a\nCustomFolder2=\n"
                   "CustomFolder3=/c/caf\xC3\xA9\nCustomFolder5=/beyond/count\n");
  // The count bounds the read: the empty CustomFolder2 and the missing CustomFolder4 are skipped,
  // and CustomFolder5 lies past the count. The UTF-8 bytes come back as é.
  EXPECT_EQ(LoadUserFolders(ini), (std::vector<std::u16string>{u"/a", u"/c/caf\u00e9"}));
  // A lowercase section with a count that is not a number yields no folders.
  ini.LoadFromText("[customfolders]\nnumcustomfolders=many\ncustomfolder1=/a\n");
  EXPECT_TRUE(LoadUserFolders(ini).empty());
}

TEST(SourceList, ThisMachinesListIsComplete) {
  // Reads the running machine, so only facts true everywhere are checked: the root is listed and
  // the fixed entries close the list.
  const TSourceList list = GetDrives(nullptr);
  ASSERT_GE(list.Items.size(), 4u);
  EXPECT_GE(list.IndexOfDrive(u"/"), 0);
  EXPECT_EQ(list.Items.back().Kind, DT_CSVFILE);
  EXPECT_GE(list.DefaultIndex, 0);
}

// Capacity figures agree with coreutils' stat -f; reserved is what only root may use.
TEST(DiskSizeInfo, FiguresOfARealFolder) {
  TTempFolder tmp;
  TDiskSizeInfo info;
  GetDiskSizeInfo(NameFromBytes(tmp.Path()), info);
  ASSERT_TRUE(info.hastotalandfreespace);
  EXPECT_EQ(info.itempath, NameFromBytes(tmp.Path()));
  // In stat -f, %S is the fundamental block size, %b the total blocks and %a the blocks available
  // to unprivileged users.
  FILE* p = popen(("stat -f -c '%S %b %a' '" + tmp.Path() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  unsigned long long unit = 0, blocks = 0, avail = 0;
  ASSERT_EQ(fscanf(p, "%llu %llu %llu", &unit, &blocks, &avail), 3);
  pclose(p);
  EXPECT_EQ(info.totalspace, blocks * unit);
  // Free space may move between the two readings while other processes write, so up to 64 MiB of
  // difference is allowed.
  const uint64_t drift = 64ull << 20;
  EXPECT_LE(info.freespace > avail * unit ? info.freespace - avail * unit : avail * unit - info.freespace, drift);
  // Reserved blocks are counted apart from free ones, so the two together cannot exceed the total.
  EXPECT_LE(info.freespace + info.reservedspace, info.totalspace);
  EXPECT_EQ(info.usedspace, 0u);

  // The same info is reused, so this also checks that a failing call clears the figures the
  // previous call set.
  GetDiskSizeInfo(NameFromBytes(tmp / "missing"), info);
  EXPECT_FALSE(info.hastotalandfreespace);
  EXPECT_EQ(info.totalspace + info.freespace + info.reservedspace, 0u);
}

TEST(CommandTarget, SelectsTheEntryForWhatTheTargetIs) {
  TTempFolder tmp;
  tmp.Dir("mnt");
  tmp.Dir("plain");
  tmp.File("Backup.MFT", 10);
  tmp.File("list.tsv", 10);
  tmp.File("list.CSV", 10);
  tmp.File("notes.txt", 10);
  // One readable NTFS drive mounted at tmp/mnt, which is index 0.
  const TSourceList list = BuildSourceList(
      {Probe(tmp / "mnt", TDriveMountKind::Local, true, true, "Win")}, {}, "/home/u");

  struct Case {
    std::string target;
    TTargetKind kind;
    TSourceKind scan;
    int index;
    std::string path;
  };
  // Targets are normalized: the trailing slash is dropped and ".." is resolved. A folder that is a
  // listed drive selects that drive's entry, and any other folder selects Select Folder. Files are
  // chosen by extension regardless of letter case, with .tsv counted as CSV.
  const Case cases[] = {
      {tmp / "mnt", TTargetKind::Folder, DT_NTFSDRIVE, 0, tmp / "mnt"},
      {tmp / "mnt/", TTargetKind::Folder, DT_NTFSDRIVE, 0, tmp / "mnt"},
      {tmp / "mnt/../plain", TTargetKind::Folder, DT_FOLDER, list.IndexOfKind(DT_FOLDER), tmp / "plain"},
      {tmp / "Backup.MFT", TTargetKind::MftFile, DT_MFTFILE, list.IndexOfKind(DT_MFTFILE), tmp / "Backup.MFT"},
      {tmp / "list.tsv", TTargetKind::CsvFile, DT_CSVFILE, list.IndexOfKind(DT_CSVFILE), tmp / "list.tsv"},
      {tmp / "list.CSV", TTargetKind::CsvFile, DT_CSVFILE, list.IndexOfKind(DT_CSVFILE), tmp / "list.CSV"},
  };
  for (const Case& c : cases) {
    const TCommandTarget t = ResolveCommandTarget(c.target, list);
    EXPECT_EQ(t.Kind, c.kind) << c.target;
    EXPECT_EQ(t.ScanKind, c.scan) << c.target;
    EXPECT_EQ(t.SourceIndex, c.index) << c.target;
    EXPECT_EQ(t.Path, c.path) << c.target;
  }
  // A file of another kind, a missing path and an empty string all select nothing.
  for (const std::string& nothing : {tmp / "notes.txt", tmp / "missing", std::string()})
    EXPECT_EQ(ResolveCommandTarget(nothing, list).Kind, TTargetKind::None) << nothing;

  // An NTFS image given directly is read as a volume, whatever its name.
  if (test_requirements::Available(TTempFolder::Run({"sh", "-c", "command -v mkntfs >/dev/null"}) == 0, "mkntfs")) {
    // An 8 MiB file formatted by mkntfs is recognized by its contents, since its name gives no
    // hint.
    tmp.File("disk.img", 8 << 20);
    ASSERT_EQ(TTempFolder::Run({"sh", "-c", "mkntfs -F -q '" + (tmp / "disk.img") + "' >/dev/null 2>&1"}), 0);
    const TCommandTarget t = ResolveCommandTarget(tmp / "disk.img", list);
    EXPECT_EQ(t.Kind, TTargetKind::NtfsVolume);
    EXPECT_EQ(t.ScanKind, DT_NTFSDRIVE);
  }
}

// A real ntfs-3g mount of an image (a blank in its mount point) appears in this
// machine's list as an NTFS drive whose Master File Table can be read.
TEST(SourceList, MountedNtfsImageIsOfferedForDirectReading) {
  if (getuid() != 0 || TTempFolder::Run({"sh", "-c", "command -v mkntfs && command -v ntfs-3g && test -e /dev/fuse"}) != 0)
    SKIP_OR_FAIL_IN_CI("needs root, mkntfs, ntfs-3g and FUSE");
  TTempFolder tmp;
  tmp.File("vol.img", 8 << 20);
  tmp.Dir("mount point");
  ASSERT_EQ(TTempFolder::Run({"sh", "-c", "mkntfs -F -q '" + (tmp / "vol.img") + "' >/dev/null 2>&1"}), 0);
  // The space in the mount point checks that the list reads the point back intact from the mount
  // table.
  if (TTempFolder::Run({"ntfs-3g", tmp / "vol.img", tmp / "mount point"}) != 0) SKIP_OR_FAIL_IN_CI("ntfs-3g cannot mount here");
  // The destructor also unmounts when an ASSERT below returns early, so the mount never outlives
  // the temporary folder.
  struct Unmount {
    std::string point;
    ~Unmount() { TTempFolder::Run({"umount", point}); }
  } unmount{tmp / "mount point"};

  const TSourceList list = GetDrives(nullptr);
  const int i = list.IndexOfDrive(NameFromBytes(tmp / "mount point"));
  ASSERT_GE(i, 0);
  EXPECT_EQ(list.Items[static_cast<size_t>(i)].Kind, DT_NTFSDRIVE);
  // The device recorded for the drive is the image file itself.
  EXPECT_EQ(list.Items[static_cast<size_t>(i)].Device, tmp / "vol.img");
  EXPECT_EQ(ResolveCommandTarget(tmp / "mount point", list).ScanKind, DT_NTFSDRIVE);
}
