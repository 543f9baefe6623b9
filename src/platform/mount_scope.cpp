/*
 * Finds, for a folder, the file-system type of the mount holding it and the mount points beneath
 * it, from a parsed mount table. The root is resolved through realpath first, falling back to the
 * path as given when that fails, so that it compares with the kernel's mount point names.
 */
#include "platform/mount_scope.h"

#include <stdlib.h>

#include <memory>

namespace {

// "/a/b" is below "/a" and "/", not below "/ab".
bool IsBelow(std::string_view path, std::string_view mount) {
  // The root mount contains every other absolute path.
  if (mount == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
         path[mount.size()] == '/';
}

std::string Resolve(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : path;
}

}  // namespace

bool IsNetworkFsType(std::string_view t) {
  static constexpr std::string_view kTypes[] = {
      "nfs",   "nfs4",      "cifs",  "smb3",  "smbfs",  "9p",        "ceph",
      "afs",   "ncpfs",     "coda",  "lustre", "gfs2",  "ocfs2",     "glusterfs",
      "davfs", "orangefs",  "beegfs", "fuse.sshfs", "sshfs", "fuse.glusterfs",
      "fuse.rclone", "fuse.s3fs", "fuse.davfs2", "fuse.gvfsd-fuse", "fuse.cephfs"};
  for (std::string_view k : kTypes)
    if (t == k) return true;
  return false;
}

TMountScope MountScopeOf(const std::string& rootPath, const std::vector<TMountEntry>& table) {
  TMountScope scope;
  scope.TableRead = !table.empty();
  const std::string root = Resolve(rootPath);
  size_t best = 0;
  for (const TMountEntry& m : table) {
    const std::string& mp = m.MountPoint;
    if (mp == root || IsBelow(root, mp)) {
      // The longest mount point containing the root holds it; of several mounts on one
      // point the last listed is the one on top.
      if (mp.size() >= best) {
        best = mp.size();
        scope.RootFsType = m.FsType;
      }
    } else if (IsBelow(mp, root)) {
      // Example: root "/home" and mount point "/home/x/usb" give "x/usb"; for root "/" only the
      // leading slash is dropped.
      scope.MountPointsBelow.insert(mp.substr(root == "/" ? 1 : root.size() + 1));
    }
  }
  // With no containing mount RootFsType stays empty, which is not a network type.
  scope.RootOnNetwork = IsNetworkFsType(scope.RootFsType);
  return scope;
}

TMountScope MountScopeOf(const std::string& rootPath) {
  return MountScopeOf(rootPath, ReadMountTable());
}
