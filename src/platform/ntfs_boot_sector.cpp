/*
 * Checks an NTFS boot sector and turns it into volume geometry. Each field is read at its fixed
 * offset and checked against its range before anything is multiplied or divided by it; the first
 * bad one ends the parse through Bad, whose message gives the field, its value and the reason.
 * Later checks rely on sizes already proven, so their order matters.
 */
#include "platform/ntfs_boot_sector.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/ntfs_layout.h"

namespace {

bool PowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

[[noreturn]] void Bad(const char* field, const std::string& value, const char* why) {
  throw std::runtime_error(std::string("boot sector field ") + field + " = " + value + ": " + why);
}

}  // namespace

bool HasNtfsSignature(const uint8_t* sector) { return std::memcmp(sector + 3, "NTFS    ", 8) == 0; }

TNTFS_VOLUME_DATA_BUFFER ParseNtfsBootSector(const uint8_t* s, uint64_t volumeBytes) {
  using ntfs::Get16;
  using ntfs::Get64;
  // The eight signature bytes are quoted in the message as read.
  if (!HasNtfsSignature(s)) Bad("OEMID", "\"" + std::string(reinterpret_cast<const char*>(s + 3), 8) + "\"", "not an NTFS volume");
  if (s[510] != 0x55 || s[511] != 0xAA) Bad("EndMarker", std::to_string(Get16(s + 510)), "expected 0xAA55");

  TNTFS_VOLUME_DATA_BUFFER v{};
  const uint32_t bytesPerSector = Get16(s + 0x0B);
  if (!PowerOfTwo(bytesPerSector) || bytesPerSector < 256 || bytesPerSector > 4096)
    Bad("BytesPerSector", std::to_string(bytesPerSector), "not a power of two from 256 to 4096");

  // Values above 0x80 encode clusters of more than 64 KiB as a negative power of two.
  const uint8_t spcField = s[0x0D];
  uint64_t sectorsPerCluster = spcField;
  // Example: 0xF4 gives shift 12, so 4096 sectors per cluster; with 512-byte sectors that is 2
  // MiB, the largest cluster accepted. The shift is capped before shifting.
  if (spcField > 0x80) {
    const unsigned shift = 256u - spcField;
    if (shift > 20) Bad("SectorsPerCluster", std::to_string(spcField), "cluster size out of range");
    sectorsPerCluster = uint64_t{1} << shift;
  }
  if (!PowerOfTwo(sectorsPerCluster))
    Bad("SectorsPerCluster", std::to_string(spcField), "not a power of two");
  const uint64_t bytesPerCluster = sectorsPerCluster * bytesPerSector;
  if (bytesPerCluster > 2u * 1024 * 1024)
    Bad("SectorsPerCluster", std::to_string(spcField), "clusters larger than 2 MiB");

  const uint64_t numberSectors = Get64(s + 0x28);
  // Zero sectors, or fewer than one cluster's worth, would leave totalClusters at 0.
  if (numberSectors == 0 || numberSectors < sectorsPerCluster)
    Bad("NumberSectors", std::to_string(numberSectors), "volume smaller than one cluster");
  // Divides rather than multiplies so that a huge sector count cannot overflow.
  if (numberSectors > volumeBytes / bytesPerSector)
    Bad("NumberSectors", std::to_string(numberSectors),
        ("larger than the image or device (" + std::to_string(volumeBytes) + " bytes)").c_str());
  const uint64_t totalClusters = numberSectors / sectorsPerCluster;

  const uint64_t mftLcn = Get64(s + 0x30), mft2Lcn = Get64(s + 0x38);
  if (mftLcn == 0 || mftLcn >= totalClusters)
    Bad("MftStartLcn", std::to_string(mftLcn), "outside the volume");
  if (mft2Lcn >= totalClusters) Bad("Mft2StartLcn", std::to_string(mft2Lcn), "outside the volume");

  // Positive: clusters per record; negative: the record is 2^-n bytes.
  const auto cprField = static_cast<int8_t>(s[0x40]);
  uint64_t recordSize = 0;
  // Example: -10 gives 1024-byte records; 1 with 4096-byte clusters gives 4096. A field of 0, or
  // one below -31, leaves the size 0, and it is refused.
  if (cprField > 0)
    recordSize = static_cast<uint64_t>(cprField) * bytesPerCluster;
  else if (cprField < 0 && cprField >= -31)
    recordSize = uint64_t{1} << (-cprField);
  if (!PowerOfTwo(recordSize) || recordSize < 256 || recordSize > 65536)
    Bad("ClustersPerFileRecordSegment", std::to_string(cprField),
        "record size not a power of two from 256 to 65536");

  v.VolumeSerialNumber = static_cast<int64_t>(Get64(s + 0x48));
  v.NumberSectors = static_cast<int64_t>(numberSectors);
  v.TotalClusters = static_cast<int64_t>(totalClusters);
  v.BytesPerSector = bytesPerSector;
  v.BytesPerCluster = static_cast<uint32_t>(bytesPerCluster);
  v.BytesPerFileRecordSegment = static_cast<uint32_t>(recordSize);
  // Integer division: records smaller than a cluster give 0 here, e.g. 1024-byte records in
  // 4096-byte clusters.
  v.ClustersPerFileRecordSegment = static_cast<uint32_t>(recordSize / bytesPerCluster);
  v.MftStartLcn = static_cast<int64_t>(mftLcn);
  v.Mft2StartLcn = static_cast<int64_t>(mft2Lcn);
  return v;
}
