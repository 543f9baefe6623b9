// Volume geometry and $MFT extents in the form the MFT reader consumes.
//
// TNTFS_VOLUME_DATA_BUFFER is also the 96-byte block a .MFT dump stores after the table,
// so its layout (little-endian, no padding) is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct TNTFS_VOLUME_DATA_BUFFER {
  int64_t VolumeSerialNumber;
  int64_t NumberSectors;
  int64_t TotalClusters;
  int64_t FreeClusters;
  int64_t TotalReserved;
  uint32_t BytesPerSector;
  uint32_t BytesPerCluster;
  uint32_t BytesPerFileRecordSegment;
  uint32_t ClustersPerFileRecordSegment;
  int64_t MftValidDataLength;
  int64_t MftStartLcn;
  int64_t Mft2StartLcn;
  int64_t MftZoneStart;
  int64_t MftZoneEnd;
};
static_assert(sizeof(TNTFS_VOLUME_DATA_BUFFER) == 96);
static_assert(offsetof(TNTFS_VOLUME_DATA_BUFFER, BytesPerSector) == 40);
static_assert(offsetof(TNTFS_VOLUME_DATA_BUFFER, MftValidDataLength) == 56);
static_assert(offsetof(TNTFS_VOLUME_DATA_BUFFER, MftZoneEnd) == 88);

// One contiguous piece of the $MFT file: VCNLength clusters from file cluster VCNStart
// lie on the volume from cluster LCN on.
struct TMFT_EXTENTS {
  int64_t VCNStart;
  int64_t VCNLength;
  int64_t LCN;
};
