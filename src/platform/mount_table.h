// The mounted file systems as the kernel lists them in /proc/self/mountinfo.
//
// Used to find the device behind a mounted NTFS file system (its raw records are read
// from there) and, the other way round, where a device is mounted (that mount point is
// then the root of the scanned tree).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TMountEntry {
  std::string MountPoint;  // unescaped ("\040" becomes a blank)
  std::string Root;        // the folder of the file system mounted there ("/" normally)
  std::string FsType;      // "ntfs3", "fuseblk", "fuse", "ext4", ...
  std::string Source;      // the device or file, as the kernel names it
  unsigned Major = 0, Minor = 0;
};

// Parses mountinfo text; malformed lines are skipped.
std::vector<TMountEntry> ParseMountInfo(std::string_view text);
// The current process's mount table; empty when it cannot be read.
std::vector<TMountEntry> ReadMountTable();

// True for the file-system types an NTFS volume is mounted with: the kernel drivers
// (ntfs, ntfs3) and ntfs-3g through FUSE (fuseblk for a device, fuse for an image file).
bool IsNtfsMountType(std::string_view fsType);
