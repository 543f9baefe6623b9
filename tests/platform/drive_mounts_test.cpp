// Drives from the mount table (pseudo file systems left out, NTFS, network and bind
// mounts told apart), NTFS devices, labels and free space.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/disk_space.h"
#include "platform/drive_mounts.h"
#include "support/temp_folder.h"
#include "support/test_requirements.h"

namespace {

// Lines as the kernel writes them, for the mounts a desktop typically has.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 28 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "24 28 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8M\n"
    "25 24 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:9 - devpts devpts rw,gid=5\n"
    "26 28 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:10 - tmpfs tmpfs rw,mode=755\n"
    "27 23 0:25 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "30 28 8:3 / /home rw,relatime shared:30 - ext4 /dev/sda3 rw\n"
    "31 28 7:1 / /snap/core22/1122 ro,nodev,relatime shared:31 - squashfs /dev/loop1 ro\n"
    "40 28 259:3 / /mnt/win rw,relatime shared:40 - ntfs3 /dev/nvme0n1p3 rw,uid=1000\n"
    "41 26 8:33 / /run/media/u/USB\\040Stick rw,nosuid,nodev,relatime shared:41 - fuseblk /dev/sdc1 "
    "rw,user_id=0,group_id=0,allow_other,blksize=4096\n"
    "42 28 0:41 / /mnt/image rw,relatime - fuse /tmp/v.img rw,user_id=0,group_id=0\n"
    "43 28 0:50 / /mnt/nas rw,relatime shared:43 - nfs4 nas:/export rw,vers=4.2\n"
    "44 28 0:51 / /mnt/share rw,relatime shared:44 - cifs //srv/share rw,vers=3.1.1\n"
    "45 30 0:52 / /home/u/remote rw,nosuid,nodev,relatime shared:45 - fuse.sshfs u@host:/srv "
    "rw,user_id=1000\n"
    "46 28 0:53 / /mnt/host rw,relatime - 9p hostshare rw,trans=virtio\n"
    "47 28 8:3 /u/projects /srv/projects rw,relatime shared:30 - ext4 /dev/sda3 rw\n"
    "48 28 8:2 / /mnt/rootagain rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "50 28 8:17 / /mnt/x rw,relatime shared:50 - ext4 /dev/sdb1 rw\n"
    "51 50 8:18 / /mnt/x rw,relatime shared:51 - xfs /dev/sdb2 rw\n"
    "52 28 0:60 /@data /data rw,relatime shared:52 - btrfs /dev/sdd rw,subvol=/@data\n"
    "53 28 0:60 /@media /media rw,relatime shared:53 - btrfs /dev/sdd rw,subvol=/@media\n";

// Linear search for an exact mount-point match. It returns a pointer into `drives`, so the pointer
// is valid only while that vector lives unchanged. It returns nullptr when no entry matches.
const TDriveMount* Find(const std::vector<TDriveMount>& drives, const std::string& point) {
  for (const TDriveMount& d : drives)
    if (d.MountPoint == point) return &d;
  return nullptr;
}

}  // namespace

// Runs the fixed table through both steps. ParseMountInfo turns the lines into entries and
// DrivesFromMounts drops and classifies them.
TEST(DriveMounts, ClassifiesAMountTable) {
  // The escaped "\040" in the USB stick's mount point comes back as a blank ("USB Stick"), so
  // unescaping happens by the time drives are built.
  const std::vector<TDriveMount> drives = DrivesFromMounts(ParseMountInfo(kMountInfo));
  std::vector<std::string> points;
  // The mount points are gathered so that membership and order are checked in one comparison. Of
  // the 22 lines, 7 go (proc, sysfs, devtmpfs, devpts, tmpfs, cgroup2, squashfs) and the two
  // /mnt/x lines become one, which leaves 14.
  for (const TDriveMount& d : drives) points.push_back(d.MountPoint);
  // Pseudo file systems and snap images are gone; of the two mounts on /mnt/x the top
  // one is left; the order is the mount points' order.
  EXPECT_EQ(points, (std::vector<std::string>{
                        "/", "/data", "/home", "/home/u/remote", "/media", "/mnt/host", "/mnt/image",
                        "/mnt/nas", "/mnt/rootagain", "/mnt/share", "/mnt/win", "/mnt/x",
                        "/run/media/u/USB Stick", "/srv/projects"}));

  // One expected row per mount point. An empty bindTarget means the drive is not a bind mount.
  // ntfs says whether NtfsType must be set, which the table expects for ntfs3, fuseblk and plain
  // fuse.
  struct Expect {
    const char* point;
    TDriveMountKind kind;
    bool ntfs;
    const char* bindTarget;
    const char* fsType;
  };
  // /srv/projects shows root /u/projects of device 8:3, which is also mounted whole at /home, so
  // its target is /home + /u/projects. /mnt/rootagain shows root / of 8:2, the device of /, so its
  // target is "/". On /mnt/x, mount 51 sits on top of 50, so xfs is expected.
  const Expect expected[] = {
      {"/", TDriveMountKind::Local, false, "", "ext4"},
      {"/home", TDriveMountKind::Local, false, "", "ext4"},
      {"/mnt/win", TDriveMountKind::Local, true, "", "ntfs3"},
      {"/run/media/u/USB Stick", TDriveMountKind::Local, true, "", "fuseblk"},
      {"/mnt/image", TDriveMountKind::Local, true, "", "fuse"},
      {"/mnt/nas", TDriveMountKind::Network, false, "", "nfs4"},
      {"/mnt/share", TDriveMountKind::Network, false, "", "cifs"},
      {"/home/u/remote", TDriveMountKind::Network, false, "", "fuse.sshfs"},
      {"/mnt/host", TDriveMountKind::Network, false, "", "9p"},
      // A folder of /home's file system shown again, and / mounted a second time.
      {"/srv/projects", TDriveMountKind::Bind, false, "/home/u/projects", "ext4"},
      {"/mnt/rootagain", TDriveMountKind::Bind, false, "/", "ext4"},
      {"/mnt/x", TDriveMountKind::Local, false, "", "xfs"},
      // Btrfs subvolumes share a device, but neither shows the other: no bind mounts.
      {"/data", TDriveMountKind::Local, false, "", "btrfs"},
      {"/media", TDriveMountKind::Local, false, "", "btrfs"},
  };
  // ASSERT_NE ends the test at a missing point before it can be dereferenced. Each message carries
  // the point so a failure names its row.
  for (const Expect& e : expected) {
    const TDriveMount* d = Find(drives, e.point);
    ASSERT_NE(d, nullptr) << e.point;
    EXPECT_EQ(d->Kind, e.kind) << e.point;
    EXPECT_EQ(d->NtfsType, e.ntfs) << e.point;
    EXPECT_EQ(d->BindTarget, e.bindTarget) << e.point;
    EXPECT_EQ(d->FsType, e.fsType) << e.point;
  }
  // Source keeps the table's source field as written: the export for a network mount and the
  // device for a local one.
  EXPECT_EQ(Find(drives, "/mnt/nas")->Source, "nas:/export");
  EXPECT_EQ(Find(drives, "/run/media/u/USB Stick")->Source, "/dev/sdc1");
}

// Reads the running host's table, so only properties any host should have are checked.
TEST(DriveMounts, ThisMachinesTableHasItsRootAndNoPseudoFileSystems) {
  const std::vector<TDriveMount> drives = ReadDriveMounts();
  EXPECT_NE(Find(drives, "/"), nullptr);
  for (const TDriveMount& d : drives) {
    // The pseudo file-system filter must also hold for real tables, checked with the same
    // IsPseudoFsType the code exposes.
    EXPECT_FALSE(IsPseudoFsType(d.FsType)) << d.MountPoint;
    struct stat st {};
    // Network mounts are skipped here, and so is any point stat cannot reach. Every local point
    // that can be read must be a folder.
    if (d.Kind != TDriveMountKind::Network && stat(d.MountPoint.c_str(), &st) == 0) {
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << d.MountPoint;  // no single-file binds
    }
  }
}

TEST(DriveMounts, NtfsDevicesAndLabels) {
  TTempFolder tmp;
  // 1 << 20 gives a 1 MiB file with no NTFS boot sector.
  tmp.File("plain.img", 1 << 20);
  EXPECT_FALSE(IsReadableNtfsDevice(tmp / "plain.img"));
  EXPECT_FALSE(IsReadableNtfsDevice(tmp / "missing.img"));
  // A relative path is refused outright.
  EXPECT_FALSE(IsReadableNtfsDevice("relative.img"));
  // The mkntfs part runs only when the shell finds the tool; Available decides what its absence
  // means for the test.
  if (test_requirements::Available(TTempFolder::Run({"sh", "-c", "command -v mkntfs >/dev/null"}) == 0, "mkntfs")) {
    // 8 << 20 is 8 MiB. mkntfs -F formats a regular file, -q keeps it quiet and -L sets the label.
    // The path is single-quoted for sh.
    tmp.File("ntfs.img", 8 << 20);
    ASSERT_EQ(TTempFolder::Run({"sh", "-c", "mkntfs -F -q -L Data '" + (tmp / "ntfs.img") + "' >/dev/null 2>&1"}), 0);
    EXPECT_TRUE(IsReadableNtfsDevice(tmp / "ntfs.img"));
  }

  // udev's by-label folder: names escape blanks as \x20 and point at the device.
  tmp.Dir("by-label");
  // Only sdz1 gets a label link, so sdz2 must come back with an empty label.
  tmp.File("sdz1", 0);
  tmp.File("sdz2", 0);
  // The C++ text "\\x20" puts a literal backslash-x-2-0 in the link name, which VolumeLabel must
  // decode to a blank. The target ../sdz1 is relative to the by-label folder.
  tmp.SymLink("../sdz1", "by-label/My\\x20Disk");
  // A link to a device that does not exist must not disturb the lookup of the others.
  tmp.SymLink("../sdz9", "by-label/Dangling");
  EXPECT_EQ(VolumeLabel(tmp / "sdz1", tmp / "by-label"), "My Disk");
  EXPECT_EQ(VolumeLabel(tmp / "sdz2", tmp / "by-label"), "");
  // A missing label folder yields an empty label rather than a failure.
  EXPECT_EQ(VolumeLabel(tmp / "sdz1", tmp / "no-such-folder"), "");
}

// The figures agree with coreutils' stat -f, read independently of our code.
TEST(DiskSpace, MatchesStatFOnARealFolder) {
  TTempFolder tmp;
  TDiskSpace space;
  // QueryDiskSpace reports success by its return value and fills `space` only then; a missing path
  // returns false at the end.
  ASSERT_TRUE(QueryDiskSpace(tmp.Path(), space));
  // The stat -f format gives the fundamental block size (%S), total blocks (%b), free blocks (%f)
  // and blocks available to non-root users (%a).
  FILE* p = popen(("stat -f -c '%S %b %f %a' '" + tmp.Path() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  unsigned long long unit = 0, blocks = 0, freeBlocks = 0, avail = 0;
  ASSERT_EQ(fscanf(p, "%llu %llu %llu %llu", &unit, &blocks, &freeBlocks, &avail), 4);
  pclose(p);
  // Total must match exactly: for example, 1000 blocks of 4096 bytes give 4,096,000.
  EXPECT_EQ(space.Total, blocks * unit);
  // Free space moves while other tests write; allow 64 MiB of drift.
  const auto near = [](uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= (64ull << 20); };
  // FreeForRoot is compared with the larger of the free and available counts, times the block
  // size.
  EXPECT_TRUE(near(space.FreeForRoot, std::max(freeBlocks, avail) * unit));
  EXPECT_TRUE(near(space.AvailableToUser, avail * unit));
  // Whatever the drift, the figures must stay ordered: available ≤ free for root ≤ total.
  EXPECT_LE(space.AvailableToUser, space.FreeForRoot);
  EXPECT_LE(space.FreeForRoot, space.Total);
  EXPECT_FALSE(QueryDiskSpace(tmp / "missing", space));
}
