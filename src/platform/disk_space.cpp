#include "platform/disk_space.h"

#include <sys/statvfs.h>

bool QueryDiskSpace(const std::string& path, TDiskSpace& out) {
  out = {};
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return false;
  // Counts are in fragment-size units (f_frsize); f_bsize is only the preferred I/O size.
  const uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  out.Total = static_cast<uint64_t>(sv.f_blocks) * unit;
  out.FreeForRoot = static_cast<uint64_t>(sv.f_bfree) * unit;
  out.AvailableToUser = static_cast<uint64_t>(sv.f_bavail) * unit;
  // Some file systems (network ones in particular) report more available than free.
  if (out.AvailableToUser > out.FreeForRoot) out.FreeForRoot = out.AvailableToUser;
  return true;
}
