/*
 * Puts back the real last two bytes of each 512-byte stride of an MFT record from its
 * update-sequence array, but only for strides inside the bytes in use.
 */
#include "engine/mft/record_fixups.h"

#include <cstring>

namespace {
// Little-endian reads byte by byte, so the result does not depend on host byte order.
size_t U16At(const uint8_t* p) { return static_cast<size_t>(p[0] | (p[1] << 8)); }
size_t U32At(const uint8_t* p) {
  return static_cast<size_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
}
}  // namespace

bool ApplyRecordFixups(uint8_t* record, size_t recordSize) {
  if (recordSize < 48) return false;
  const size_t usaOffset = U16At(record + 4), usaCount = U16At(record + 6);
  const size_t inUse = U32At(record + 24);
  // A bytes-in-use value below 48 or past the buffer is not trusted, so every stride is fixed.
  // With recordSize 1024 and inUse 400, stride 1 (target 510) is fixed and stride 2 stops because
  // 512 >= 400.
  const size_t fixUpTo = inUse >= 48 && inUse <= recordSize ? inUse : recordSize;
  // Entry 0 of the array is the sequence number itself, so the saved originals start at entry 1.
  for (size_t i = 1; i <= usaCount; ++i) {
    const size_t target = i * 512 - 2;
    if (target >= recordSize || (i - 1) * 512 >= fixUpTo) break;
    if (usaOffset + 2 * i + 2 > recordSize) return false;
    std::memcpy(record + target, record + usaOffset + 2 * i, 2);
  }
  return true;
}

void PrepareRecordForDecoding(uint8_t* record, size_t recordSize) {
  if (recordSize < 48 || std::memcmp(record, "FILE", 4) != 0) return;
  if (ApplyRecordFixups(record, recordSize)) record[6] = record[7] = 0;
}
