#include "platform/drive_mounts.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/mount_scope.h"
#include "platform/ntfs_boot_sector.h"
#include "platform/read_only_file.h"

namespace {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : std::string();
}

// udev's label names: "\x20" for a blank, "\x2f" for a slash, and so on.
std::string DecodeUdevName(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 &&
        hex(s[i + 3]) >= 0) {
      out += static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string JoinPath(const std::string& folder, const std::string& rel) {
  if (rel.empty() || rel == "/") return folder;
  return folder == "/" ? rel : folder + rel;
}

}  // namespace

bool IsPseudoFsType(std::string_view t) {
  static constexpr std::string_view kTypes[] = {
      "proc",       "sysfs",      "devtmpfs",  "devpts",     "tmpfs",     "ramfs",
      "cgroup",     "cgroup2",    "securityfs", "pstore",    "efivarfs",  "bpf",
      "debugfs",    "tracefs",    "configfs",  "fusectl",    "mqueue",    "hugetlbfs",
      "autofs",     "binfmt_misc", "rpc_pipefs", "nsfs",     "selinuxfs", "nfsd",
      "rootfs",     "squashfs",   "fuse.portal", "fuse.snapfuse", "sockfs", "pipefs",
      "anon_inodefs", "zonefs",   "devfs"};
  return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes);
}

std::vector<TDriveMount> DrivesFromMounts(const std::vector<TMountEntry>& mounts) {
  // Of several mounts on one point the last listed is on top and hides the others.
  std::map<std::string, const TMountEntry*> top;
  for (const TMountEntry& m : mounts)
    if (!m.MountPoint.empty() && m.MountPoint[0] == '/' && !IsPseudoFsType(m.FsType))
      top[m.MountPoint] = &m;

  // A file system mounted whole (root "/") is the original; any other mount of the same
  // device shows a folder of it a second time, which is what a bind mount does. Btrfs
  // subvolumes mounted without their top level share a device but have no original,
  // so they stay ordinary drives.
  std::map<uint64_t, const TMountEntry*> original;
  for (const TMountEntry& m : mounts) {
    const uint64_t dev = (uint64_t{m.Major} << 32) | m.Minor;
    if (m.Root == "/" && !IsPseudoFsType(m.FsType) && !original.count(dev)) original[dev] = &m;
  }

  std::vector<TDriveMount> drives;
  for (const auto& [point, m] : top) {
    TDriveMount d;
    d.MountPoint = point;
    d.FsType = m->FsType;
    d.Source = m->Source;
    d.NtfsType = IsNtfsMountType(m->FsType);
    const uint64_t dev = (uint64_t{m->Major} << 32) | m->Minor;
    if (IsNetworkFsType(m->FsType)) {
      d.Kind = TDriveMountKind::Network;
    } else if (auto o = original.find(dev); o != original.end() && o->second != m) {
      d.Kind = TDriveMountKind::Bind;
      d.BindTarget = JoinPath(o->second->MountPoint, m->Root);
    }
    drives.push_back(std::move(d));
  }
  return drives;  // the map kept them in mount-point order
}

std::vector<TDriveMount> ReadDriveMounts() {
  std::vector<TDriveMount> drives = DrivesFromMounts(ReadMountTable());
  // Containers bind single files (/etc/hosts); only folders can be scanned. Network mount
  // points are not touched here: a stat there can wait on a server that is gone.
  std::erase_if(drives, [](const TDriveMount& d) {
    if (d.Kind == TDriveMountKind::Network) return false;
    struct stat st {};
    return ::stat(d.MountPoint.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  });
  return drives;
}

bool IsReadableNtfsDevice(const std::string& device) {
  if (device.empty() || device[0] != '/') return false;
  try {
    TReadOnlyFile f(device);
    uint8_t boot[kBootSectorSize];
    return f.ReadAt(0, boot, sizeof boot) == sizeof boot && HasNtfsSignature(boot);
  } catch (const std::exception&) {
    return false;
  }
}

std::string VolumeLabel(const std::string& device, const std::string& byLabelFolder) {
  const std::string wanted = RealPath(device);
  if (wanted.empty()) return {};
  struct TCloseDir {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, TCloseDir> dir(opendir(byLabelFolder.c_str()));
  if (!dir) return {};
  while (dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (RealPath(byLabelFolder + "/" + name) == wanted) return DecodeUdevName(name);
  }
  return {};
}
