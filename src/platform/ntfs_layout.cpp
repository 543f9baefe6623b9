/*
 * Low-level readers of NTFS on-disk records: ApplyFixups restores a record read from disk,
 * ListAttributes walks its attributes, DecodeRunList turns a non-resident attribute's runs into
 * extents, and ParseAttributeListValue reads an attribute list value. Every length and offset is
 * checked against the buffer given; the first three report bad data by false or
 * std::runtime_error, the last by stopping early.
 */
#include "platform/ntfs_layout.h"

#include <cstring>
#include <stdexcept>

namespace ntfs {

bool ApplyFixups(uint8_t* record, size_t size) {
  if (size < 48) return false;
  const size_t usaOffset = Get16(record + 4), usaCount = Get16(record + 6);
  // A zero count means there is nothing to check.
  if (usaCount == 0) return true;
  // Keeps every patched position and the whole array inside the record.
  if (usaCount - 1 > size / kFixupStride || usaOffset < 8 || usaOffset + 2 * usaCount > size)
    return false;
  const uint8_t* usn = record + usaOffset;
  for (size_t i = 1; i < usaCount; ++i) {
    // With usaCount 3, the last two bytes of the first and second stride must equal the sequence
    // number, and then take entries 1 and 2 of the array.
    uint8_t* end = record + i * kFixupStride - 2;
    // A mismatch returns false with the earlier strides already restored.
    if (end[0] != usn[0] || end[1] != usn[1]) return false;
    std::memcpy(end, record + usaOffset + 2 * i, 2);
  }
  return true;
}

std::vector<TAttribute> ListAttributes(const uint8_t* record, size_t size) {
  std::vector<TAttribute> out;
  size_t pos = Get16(record + 20);
  while (true) {
    if (pos + 4 > size) throw std::runtime_error("attribute runs past the record end");
    const uint8_t* a = record + pos;
    TAttribute attr;
    attr.Type = Get32(a);
    if (attr.Type == kAttrEnd) break;
    if (pos + 16 > size) throw std::runtime_error("attribute header runs past the record end");
    const uint32_t len = Get32(a + 4);
    // A minimum of 24 bytes makes each step advance, so the walk ends.
    if (len < 24 || len > size - pos) throw std::runtime_error("attribute length out of range");
    attr.NonResident = a[8] != 0;
    attr.NameLength = a[9];
    if (!attr.NonResident) {
      const uint32_t valueLen = Get32(a + 16);
      const uint16_t valueOfs = Get16(a + 20);
      if (valueOfs > len || valueLen > len - valueOfs)
        throw std::runtime_error("resident value runs past its attribute");
      // Value and Runs point into record, which must outlive the returned list.
      attr.Value = a + valueOfs;
      attr.ValueLength = valueLen;
    } else {
      if (len < 64) throw std::runtime_error("non-resident attribute header too short");
      attr.LowestVcn = Get64(a + 16);
      attr.HighestVcn = Get64(a + 24);
      const uint16_t runsOfs = Get16(a + 32);
      attr.AllocatedSize = Get64(a + 40);
      attr.DataSize = Get64(a + 48);
      attr.InitializedSize = Get64(a + 56);
      if (runsOfs < 64 || runsOfs > len) throw std::runtime_error("data runs outside their attribute");
      attr.Runs = a + runsOfs;
      attr.RunsLength = len - runsOfs;
    }
    out.push_back(attr);
    pos += len;
  }
  return out;
}

int64_t DecodeRunList(const uint8_t* runs, size_t length, int64_t firstVcn, int64_t totalClusters,
                      std::vector<TMFT_EXTENTS>& out) {
  size_t pos = 0;
  if (firstVcn < 0 || firstVcn > totalClusters) throw std::runtime_error("data runs start beyond the volume");
  int64_t vcn = firstVcn, lcn = 0;
  while (pos < length && runs[pos] != 0) {
    // Low nibble: bytes of the length; high nibble: bytes of the signed offset from the previous
    // run's LCN.
    const unsigned lenBytes = runs[pos] & 0x0F, offBytes = runs[pos] >> 4;
    if (lenBytes == 0 || lenBytes > 8 || offBytes > 8 || pos + 1 + lenBytes + offBytes > length)
      throw std::runtime_error("malformed data run");
    uint64_t count = 0, delta = 0;
    std::memcpy(&count, runs + pos + 1, lenBytes);
    std::memcpy(&delta, runs + pos + 1 + lenBytes, offBytes);
    // Sign extension from the offset's last byte.
    if (offBytes > 0 && offBytes < 8 && (runs[pos + lenBytes + offBytes] & 0x80))
      delta |= ~uint64_t{0} << (8 * offBytes);
    if (count == 0 || count > static_cast<uint64_t>(totalClusters))
      throw std::runtime_error("data run length out of range");
    // Example: header 0x21 with bytes 08, 00 10 gives 8 clusters at LCN 4096; a following 0x11
    // with 04, F0 moves back 16 to LCN 4080. No offset bytes marks a sparse run, which advances
    // the VCN without an extent.
    if (offBytes != 0) {
      lcn += static_cast<int64_t>(delta);
      if (lcn < 0 || lcn > totalClusters - static_cast<int64_t>(count))
        throw std::runtime_error("data run outside the volume");
      out.push_back(TMFT_EXTENTS{vcn, static_cast<int64_t>(count), lcn});
    }
    vcn += static_cast<int64_t>(count);
    if (vcn > totalClusters) throw std::runtime_error("data runs map more clusters than the volume has");
    pos += 1 + lenBytes + offBytes;
  }
  // The VCN just past the last run.
  return vcn;
}

std::vector<TAttributeListEntry> ParseAttributeListValue(const uint8_t* value, size_t length) {
  std::vector<TAttributeListEntry> out;
  size_t pos = 0;
  while (pos + 26 <= length) {
    const uint8_t* e = value + pos;
    const uint16_t entryLen = Get16(e + 4);
    // A bad entry length ends the list quietly; the entries before it are kept.
    if (entryLen < 26 || entryLen > length - pos) break;
    out.push_back(TAttributeListEntry{Get32(e), e[6], Get64(e + 8), Get64(e + 16) & kRecNoMask});
    pos += entryLen;
  }
  return out;
}

}  // namespace ntfs
