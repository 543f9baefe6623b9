// The dump of an NTFS drive's Master File Table, shared by the command line and the
// window's "Dump MFT File": straight from the device or image when this process can read
// it, otherwise through the privileged helper.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/scan_orchestration.h"

// A mounted file system whose table can be dumped: an NTFS drive of the source list.
bool IsNtfsDriveItem(const TSourceItem& d);

struct TVolumeDump {
  std::string Volume;      // what is opened: the mount point, an image or a device
  std::string Device;      // the device behind it (the image itself for an image)
  std::string MountPoint;  // empty for an image or an unmounted device
};

// The dump of a source-list drive.
TVolumeDump VolumeDumpOf(const TSourceItem& drive);

// Writes the dump to `fileName` (its folder is created; the file appears only when
// complete). `progress` gets the bytes written and the table's size (0 while unknown,
// the helper reports only a percent: then done is the percent and total 100) and may
// throw to stop the dump, which then leaves no file. Returns the bytes of table written;
// throws with the reason on failure.
uint64_t DumpVolumeMft(const TVolumeDump& dump, const std::string& fileName, const TScanEnvironment& env,
                       const std::function<void(uint64_t done, uint64_t total)>& progress = {},
                       const std::function<bool()>& cancelled = {});
