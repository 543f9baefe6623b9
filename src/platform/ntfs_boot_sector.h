// The NTFS boot sector: the volume's geometry, checked field by field before any of it
// sizes a buffer or divides anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ntfs_volume_data.h"

constexpr size_t kBootSectorSize = 512;

// True when the sector carries the "NTFS    " signature (the rest may still be bad).
bool HasNtfsSignature(const uint8_t* sector);

// Fills the geometry fields of the volume data (serial number, sectors, clusters, sector,
// cluster and record sizes, $MFT and $MFTMirr positions); the fields that need the
// $MFT itself stay 0. volumeBytes is the size of the image or device from the volume's
// start. Throws std::runtime_error naming the first field that is out of range.
TNTFS_VOLUME_DATA_BUFFER ParseNtfsBootSector(const uint8_t* sector, uint64_t volumeBytes);
