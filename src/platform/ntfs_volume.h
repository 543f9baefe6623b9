// An NTFS volume opened for reading only: an image file, a block device, or the device
// behind a mounted NTFS file system.
//
// It answers what the MFT reader asks of the system: the volume data (geometry from the
// boot sector, the $MFT's valid data length from its own record, free clusters), the
// $MFT's extents (from its data runs, including the pieces held in extension records
// that its attribute list names), and single file records read at their position with
// fixups applied. Nothing is ever opened for writing.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ntfs_layout.h"
#include "platform/ntfs_volume_data.h"
#include "platform/read_only_file.h"

class TNtfsVolume {
 public:
  // source: an image file, a block device or a folder that is the mount point of an
  // NTFS file system. offset: where the file system starts inside the image or device.
  // Reads the boot sector, the $MFT record, its extents and $Bitmap. Throws
  // std::runtime_error: the source cannot be opened (TOpenError) or a structure is bad.
  struct TOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  explicit TNtfsVolume(const std::string& source, uint64_t offset = 0);

  const TNTFS_VOLUME_DATA_BUFFER& VolumeData() const { return FVolData; }
  // The $MFT file's extents in file order.
  const std::vector<TMFT_EXTENTS>& MftExtents() const { return FExtents; }
  // Why the extents named by the $MFT's attribute list could not be used (then only
  // those of its own record are known); empty normally.
  const std::string& ExtentsError() const { return FExtentsError; }
  // Size of the $MFT file's data (its unnamed data attribute).
  uint64_t MftDataSize() const { return FMftDataSize; }

  // Reads file record `recno` where the extents put it and applies its fixups. False
  // when it is not in use, not a file record, torn, beyond the table or unreadable.
  // The record comes back already fixed up, so its update sequence count is set to 0.
  bool ReadFileRecord(uint64_t recno, uint8_t* record) const;

  // Reads exactly len bytes at byte position pos of the volume; throws otherwise.
  void ReadExact(uint64_t pos, void* buf, size_t len) const;
  // Reads up to len bytes; fewer only at the end of the image or device.
  size_t ReadAt(uint64_t pos, void* buf, size_t len) const;

  const std::string& DevicePath() const { return FDevicePath; }
  // Where the file system is mounted (the root of its tree), empty when it is not.
  const std::string& MountPoint() const { return FMountPoint; }
  uint64_t Size() const { return FSize; }

 private:
  void ResolveSource(const std::string& source, uint64_t offset);
  void LoadMftRecordAndExtents();
  void AddExtentsFromAttributeList(const ntfs::TAttribute& list);
  void ReadMftBytes(uint64_t fileOffset, uint8_t* buf, size_t len) const;
  void ReadStream(const std::vector<TMFT_EXTENTS>& extents, uint64_t length, std::vector<uint8_t>& out) const;
  int64_t CountFreeClusters() const;

  TReadOnlyFile FFile;
  uint64_t FOffset = 0;
  uint64_t FSize = 0;
  std::string FDevicePath;
  std::string FMountPoint;
  TNTFS_VOLUME_DATA_BUFFER FVolData{};
  std::vector<TMFT_EXTENTS> FExtents;
  uint64_t FMftDataSize = 0;
  std::string FExtentsError;
};

// True when `path` looks like something TNtfsVolume opens: a folder, a block device, or
// a file that starts with an NTFS boot sector (at `offset`). A .MFT dump is not one.
bool LooksLikeNtfsVolume(const std::string& path, uint64_t offset = 0);
