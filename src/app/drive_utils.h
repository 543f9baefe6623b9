// Capacity figures of a scan source, for its capacity bar and the exports.
#pragma once

#include <string>

#include "engine/store/mft_record.h"

// Fills `info` for the file system holding `path` (a mount point or any folder or file
// on it): capacity, the space an ordinary user may still use as free space, and as
// reserved space what only the superuser may still use. usedspace stays 0: the scan sets
// it from what it found. When the path cannot be queried all figures are 0 and
// hastotalandfreespace is false.
void GetDiskSizeInfo(const std::u16string& path, TDiskSizeInfo& info);
