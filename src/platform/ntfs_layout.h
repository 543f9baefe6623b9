// The few NTFS on-disk structures the volume layer reads itself, where the system would
// otherwise answer a query: update sequence fixups, the attributes of one file record,
// and data runs. Volumes are untrusted: every offset and length is checked against the
// buffer, and a structure that does not fit is reported, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ntfs_volume_data.h"

namespace ntfs {

constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;
constexpr uint16_t kRecordInUse = 1;
// The update sequence covers the last two bytes of every 512-byte stride, whatever
// the sector size.
constexpr size_t kFixupStride = 512;
constexpr uint64_t kRecNoMask = 0x0000FFFFFFFFFFFFull;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t Get64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Restores the bytes the update sequence array stands in for. False when the array
// does not fit the record or a stride does not end in the sequence number (a torn
// write). A record whose array count is 0 was stored already fixed up.
bool ApplyFixups(uint8_t* record, size_t size);

struct TAttribute {
  uint32_t Type = 0;
  bool NonResident = false;
  uint8_t NameLength = 0;
  // Resident value.
  const uint8_t* Value = nullptr;
  size_t ValueLength = 0;
  // Non-resident: the clusters this piece maps and the stream's sizes.
  uint64_t LowestVcn = 0, HighestVcn = 0;
  uint64_t AllocatedSize = 0, DataSize = 0, InitializedSize = 0;
  const uint8_t* Runs = nullptr;
  size_t RunsLength = 0;
};

// The attributes of a fixed-up record, in order, up to the end marker. Throws
// std::runtime_error naming what does not fit.
std::vector<TAttribute> ListAttributes(const uint8_t* record, size_t size);

// Appends the extents a run list maps, starting at file cluster firstVcn. Sparse runs
// map nothing and are left out. Throws std::runtime_error on a malformed list or a
// cluster beyond totalClusters. Returns the file cluster after the last run.
int64_t DecodeRunList(const uint8_t* runs, size_t length, int64_t firstVcn, int64_t totalClusters,
                      std::vector<TMFT_EXTENTS>& out);

// One entry of an attribute list: which record holds (a piece of) which attribute.
struct TAttributeListEntry {
  uint32_t Type;
  uint8_t NameLength;
  uint64_t LowestVcn;
  uint64_t RecordNumber;  // low 48 bits of the file reference
};
std::vector<TAttributeListEntry> ParseAttributeListValue(const uint8_t* value, size_t length);

}  // namespace ntfs
