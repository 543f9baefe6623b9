// Listing folders by each method, and the mounts around a walk's root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/dir_listing.h"
#include "platform/mount_scope.h"
#include "support/temp_folder.h"

// Each listing method is checked against lstat on the same names, so the methods must agree with
// each other and with the file system on every field compared below.
TEST(DirListing, EveryMethodListsTheSameEntriesAndDescribesThemLikeLstat) {
  TTempFolder t;
  t.Dir("sub");
  t.File("data", 5000);
  t.SymLink("sub", "to-sub");
  // The link points at a name that does not exist; because descriptions match lstat, it must still
  // be listed and described as a link.
  t.SymLink("nowhere", "dangling");
  // A name that is not UTF-8 must come through byte for byte, since it is both the map key and the
  // path handed to lstat.
  t.File("\xff\xfe", 1);
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);
  // The hard link makes data's link count 2, which is checked after the loop.
  t.HardLink("data", "data-too");
  // More than one 64 KiB batch of getdents64.
  for (int i = 0; i < 2500; ++i) t.File("name-long-enough-to-fill-batches-" + std::to_string(i), 0);

  struct Case {
    const char* name;
    TListMethod method;
  } cases[] = {
      {"getdents", TListMethod::Getdents},
      {"readdir", TListMethod::Readdir},
      {"plain", TListMethod::Plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = OpenFolderPath(t.Path().c_str());
    ASSERT_GE(fd, 0);
    TDirLister lister(c.method);
    ASSERT_EQ(lister.Start(fd), 0);
    std::map<std::string, TEntryStat> seen;
    std::string_view name;
    TEntryKind kind;
    int r;
    // Next gives 1 for each entry and 0 at the end; any other value stops the loop and fails the
    // check after it.
    while ((r = lister.Next(name, kind)) == 1) {
      TEntryStat st;
      ASSERT_EQ(lister.Stat(name, st), 0) << name;
      // A name listed twice, for example across a batch boundary, makes emplace return false.
      EXPECT_TRUE(seen.emplace(std::string(name), st).second) << name;
      // What the listing says, when it says anything, agrees with the description.
      if (kind != TEntryKind::Unknown) {
        // A known kind must match the description exactly; Unknown is allowed because a listing
        // may not report the kind at all.
        EXPECT_EQ(kind == TEntryKind::Folder, st.IsFolder()) << name;
        EXPECT_EQ(kind == TEntryKind::Link, st.IsLink()) << name;
      }
    }
    EXPECT_EQ(r, 0);
    lister.Finish();
    close(fd);

    // sub, data, to-sub, dangling, the odd name, fifo and data-too are 7 entries, plus 2500 filler
    // files gives 2507; the dot entries must not be counted.
    EXPECT_EQ(seen.size(), 2507u);
    EXPECT_FALSE(seen.count(".") || seen.count(".."));
    for (const auto& [n, st] : seen) {
      struct stat ls {};
      ASSERT_EQ(lstat((t / n).c_str(), &ls), 0) << n;
      EXPECT_EQ(st.Mode, ls.st_mode) << n;
      EXPECT_EQ(st.Size, static_cast<uint64_t>(ls.st_size)) << n;
      EXPECT_EQ(st.Blocks, static_cast<uint64_t>(ls.st_blocks)) << n;
      EXPECT_EQ(st.Ino, ls.st_ino) << n;
      EXPECT_EQ(st.Dev, ls.st_dev) << n;
      EXPECT_EQ(st.Nlink, ls.st_nlink) << n;
      EXPECT_EQ(st.Mtime.Sec, ls.st_mtim.tv_sec) << n;
      EXPECT_EQ(st.Mtime.Nsec, static_cast<uint32_t>(ls.st_mtim.tv_nsec)) << n;
    }
    EXPECT_TRUE(seen["to-sub"].IsLink());
    EXPECT_TRUE(seen["sub"].IsFolder());
    EXPECT_EQ(seen["data"].Nlink, 2u);
  }
}

TEST(DirListing, AFolderSwappedForALinkIsStillListedFromItsOwnDescriptor) {
  // A folder, opened, is renamed away and a link to another folder takes its name: every
  // method goes on listing and describing the folder it opened.
  TTempFolder t;
  t.Dir("walked");
  t.File("walked/mine", 3);
  t.Dir("elsewhere");
  t.File("elsewhere/secret", 7);
  t.File("elsewhere/mine", 9);
  for (TListMethod method : {TListMethod::Getdents, TListMethod::Readdir, TListMethod::Plain}) {
    SCOPED_TRACE(static_cast<int>(method));
    const int root = OpenFolderPath(t.Path().c_str());
    ASSERT_GE(root, 0);
    // This descriptor is opened before the rename, so it refers to the original folder whatever
    // later holds its name.
    const int fd = OpenFolderAt(root, "walked");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(rename((t / "walked").c_str(), (t / "moved").c_str()), 0);
    // elsewhere holds mine of size 9 and secret; seeing only mine of size 3 shows the listing
    // stayed on the opened folder.
    t.SymLink("elsewhere", "walked");

    TDirLister lister(method);
    ASSERT_EQ(lister.Start(fd), 0);
    std::map<std::string, uint64_t> seen;
    std::string_view name;
    TEntryKind kind;
    while (lister.Next(name, kind) == 1) {
      TEntryStat st;
      ASSERT_EQ(lister.Stat(name, st), 0) << name;
      seen[std::string(name)] = st.Size;
    }
    lister.Finish();
    EXPECT_EQ(seen, (std::map<std::string, uint64_t>{{"mine", 3}}));
    // Opening it again by name now meets the link, and stops there.
    EXPECT_LT(OpenFolderAt(root, "walked"), 0);
    CloseFolder(fd);
    CloseFolder(root);
    // Putting the original layout back lets the next method start from the same tree.
    ASSERT_EQ(unlink((t / "walked").c_str()), 0);
    ASSERT_EQ(rename((t / "moved").c_str(), (t / "walked").c_str()), 0);
  }
}

TEST(DirListing, OpeningAFolderNeverGoesThroughALink) {
  TTempFolder t;
  t.Dir("sub");
  t.SymLink("sub", "to-sub");
  const int root = OpenFolderPath(t.Path().c_str());
  ASSERT_GE(root, 0);
  const int sub = OpenFolderAt(root, "sub");
  EXPECT_GE(sub, 0);
  TEntryStat st;
  EXPECT_EQ(StatOpenFolder(sub, st), 0);
  EXPECT_TRUE(st.IsFolder());
  close(sub);
  errno = 0;
  EXPECT_LT(OpenFolderAt(root, "to-sub"), 0);
  // Either error is accepted for refusing to follow the link.
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
  // With the third argument true, a missing name and the link are refused just the same.
  EXPECT_LT(OpenFolderAt(root, "missing", true), 0);
  EXPECT_LT(OpenFolderAt(root, "to-sub", true), 0);  // not even as a base for further opens
  const int pathOnly = OpenFolderAt(root, "sub", true);
  EXPECT_GE(pathOnly, 0);
  close(pathOnly);
  close(root);
  // The walk's root itself may be reached through a link.
  const int viaLink = OpenFolderPath((t / "to-sub").c_str());
  EXPECT_GE(viaLink, 0);
  close(viaLink);
}

TEST(MountScope, FindsTheMountsBelowARootAndWhetherTheRootIsOnTheNetwork) {
  // Lines follow the mountinfo layout, where the escape \040 stands for a space, so the mount
  // point is read as "my mnt".
  const auto table = ParseMountInfo(
      "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "30 21 0:40 / /data rw - ext4 /dev/sdb1 rw\n"
      "31 30 0:41 / /data rw - nfs4 srv:/export rw\n"  // stacked: the last one is on top
      "32 31 8:3 / /data/sub rw - ext4 /dev/sdc1 rw\n"
      "33 21 8:4 / /datax rw - ext4 /dev/sdd1 rw\n"
      "34 21 0:42 / /home/u/my\\040mnt rw - fuse.sshfs u@h: rw\n"
      "35 34 0:43 / /home/u/my\\040mnt/deep/er rw - tmpfs none rw\n");
  struct Case {
    const char* root;
    const char* fsType;
    bool network;
    std::vector<std::string> below;
  } cases[] = {
      {"/data", "nfs4", true, {"sub"}},
      {"/data/sub/x", "ext4", false, {}},
      {"/datax", "ext4", false, {}},
      {"/home/u", "ext4", false, {"my mnt", "my mnt/deep/er"}},
      {"/home/u/my mnt/deep", "fuse.sshfs", true, {"er"}},
  };
  // For /data, mounts 30 and 31 share the path and the later nfs4 line wins, so the root counts as
  // network; /data/sub appears as "sub", while /datax is excluded despite sharing the prefix.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    const TMountScope s = MountScopeOf(c.root, table);
    EXPECT_TRUE(s.TableRead);
    EXPECT_EQ(s.RootFsType, c.fsType);
    EXPECT_EQ(s.RootOnNetwork, c.network);
    EXPECT_EQ(s.MountPointsBelow, std::unordered_set<std::string>(c.below.begin(), c.below.end()));
  }
  // Below / are /data, counted once though mounted twice, /data/sub, /datax, and the two mounts
  // under /home/u: 5 in all.
  EXPECT_EQ(MountScopeOf("/", table).MountPointsBelow.size(), 5u);

  // fuse.sshfs counts as network, but fuseblk and the empty type do not.
  for (const char* t : {"nfs", "cifs", "smb3", "9p", "fuse.sshfs", "ceph"}) EXPECT_TRUE(IsNetworkFsType(t)) << t;
  for (const char* t : {"ext4", "btrfs", "tmpfs", "fuseblk", "ntfs3", ""}) EXPECT_FALSE(IsNetworkFsType(t)) << t;
}
