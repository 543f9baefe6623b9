// Capacity and free space of the file system holding a path.
#pragma once

#include <cstdint>
#include <string>

struct TDiskSpace {
  uint64_t Total = 0;            // size of the file system's data area
  uint64_t AvailableToUser = 0;  // what an ordinary user may still write
  uint64_t FreeForRoot = 0;      // free blocks, including those kept for the superuser
};

// False when the path cannot be queried (missing, no permission, stale network mount).
bool QueryDiskSpace(const std::string& path, TDiskSpace& out);
