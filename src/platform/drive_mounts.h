// The mounted file systems a user may want to scan, as "drives": each is identified by
// its mount point and classified from the mount table (network file system, bind mount
// of a folder that is visible elsewhere, NTFS, or an ordinary local file system).
// Pseudo file systems (proc, sysfs, cgroup, tmpfs, ...) and snap-style squashfs images
// are left out; of several mounts stacked on one mount point only the top one counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mount_table.h"

enum class TDriveMountKind { Local, Network, Bind };

struct TDriveMount {
  std::string MountPoint;
  std::string FsType;
  std::string Source;      // device, image file, or the server's share ("srv:/export")
  TDriveMountKind Kind = TDriveMountKind::Local;
  bool NtfsType = false;   // mounted by an NTFS driver (its device may still be unreadable)
  std::string BindTarget;  // Bind: the same folder where its file system is mounted whole
};

bool IsPseudoFsType(std::string_view fsType);

// Drives of a mount table, sorted by mount point (byte order). Pure: no system calls.
std::vector<TDriveMount> DrivesFromMounts(const std::vector<TMountEntry>& mounts);
// The current process's drives; mounts of single files (containers bind /etc/hosts) are
// left out.
std::vector<TDriveMount> ReadDriveMounts();

// True when `device` (a block device or image file) opens for reading and starts with an
// NTFS boot sector, i.e. its Master File Table can be read directly.
bool IsReadableNtfsDevice(const std::string& device);

// The file-system label of a block device as udev publishes it under byLabelFolder
// (names there escape blanks and the like as \x20); empty when it has none.
std::string VolumeLabel(const std::string& device,
                        const std::string& byLabelFolder = "/dev/disk/by-label");
