/*
 * Picks the NTFS drives of the source list and turns one into a TVolumeDump. It then writes that
 * drive's table either directly through DumpMFTToFile or through the helper's command. The
 * caller's progress callback is adapted to each path's kind of report.
 */
#include "app/volume_dump.h"

#include "app/mft_helper_client.h"
#include "base/name_codec.h"
#include "engine/mft/mft_dump_command.h"
#include "platform/file_entry.h"
#include "platform/mount_table.h"

bool IsNtfsDriveItem(const TSourceItem& d) {
  return d.Kind == DT_NTFSDRIVE || (d.Kind == DT_DRIVE && IsNtfsMountType(d.FsType));
}

TVolumeDump VolumeDumpOf(const TSourceItem& drive) {
  TVolumeDump dump;
  // For a source-list drive, the opened volume and the mount point are the same path, as bytes.
  dump.Volume = dump.MountPoint = NameToBytes(drive.Path);
  dump.Device = drive.Device;
  return dump;
}

uint64_t DumpVolumeMft(const TVolumeDump& dump, const std::string& fileName, const TScanEnvironment& env,
                       const std::function<void(uint64_t, uint64_t)>& progress,
                       const std::function<bool()>& cancelled) {
  const bool regularFile = FileKindOf(dump.Device) == TFileKind::File;
  // A regular file is an image and is always read directly. CanReadVolume may be empty, so it is
  // tested before being called.
  const bool direct = regularFile || (env.CanReadVolume && env.CanReadVolume(dump.Device));
  // With no helper command the direct path is taken even for an unreadable device, and its failure
  // throws from there.
  if (direct || !env.HelperCommand) {
    TNFTS_OnProgress onProgress;
    if (progress)
      onProgress = [&progress](int, int, int64_t written, int64_t total) {
        progress(static_cast<uint64_t>(written), static_cast<uint64_t>(total));
      };
    return DumpMFTToFile(NameFromBytes(dump.Volume), fileName, onProgress);
  }
  std::function<void(int)> onPercent;
  // The helper reports only percents: for example, 40 becomes progress(40, 100).
  if (progress) onPercent = [&progress](int percent) { progress(static_cast<uint64_t>(percent), 100); };
  return DumpMFTThroughHelper(env.HelperCommand(dump.Volume), fileName, dump.MountPoint, onPercent, cancelled);
}
