/*
 * Fills a path's capacity figures from a disk-space query; reserved space is the space free for
 * root minus the space available to the user.
 */
#include "app/drive_utils.h"

#include "base/name_codec.h"
#include "platform/disk_space.h"

void GetDiskSizeInfo(const std::u16string& path, TDiskSizeInfo& info) {
  info = TDiskSizeInfo{};
  info.itempath = path;
  TDiskSpace space;
  if (path.empty() || !QueryDiskSpace(NameToBytes(path), space)) return;
  info.totalspace = space.Total;
  info.freespace = space.AvailableToUser;
  info.reservedspace = space.FreeForRoot - space.AvailableToUser;
  info.hastotalandfreespace = true;
}
