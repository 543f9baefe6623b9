// Chunked allocation of records and names for one store.
//
// A store holds millions of records that must never move (views keep pointers), so
// records come from fixed chunks instead of one heap block each, and names are
// exact-length UTF-16 buffers carved from large blocks. Freed records and names go to
// free lists and are reused. Not thread-safe: a store is filled by one thread at a time
// (or under the walk's lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mft_record.h"

class TRecordAllocator {
 public:
  TRecordAllocator() = default;
  TRecordAllocator(const TRecordAllocator&) = delete;
  TRecordAllocator& operator=(const TRecordAllocator&) = delete;

  // A zeroed record.
  PMFT_RECORD NewRecord();
  // Returns the record's memory; the caller has already released its data.
  void DisposeRecord(PMFT_RECORD r);

  // A buffer of len+1 code units holding `text` (len units) and a NUL.
  char16_t* NewName(const char16_t* text, size_t len);
  void FreeName(char16_t* name, size_t len);

  // Releases everything at once; every record and name handed out becomes invalid.
  void Reset();

  size_t BytesReserved() const { return FBytesReserved; }

 private:
  static constexpr size_t kRecordsPerChunk = 16384;
  static constexpr size_t kNameBlockUnits = 1 << 20;

  std::vector<std::unique_ptr<TMFT_RECORD[]>> FRecordChunks;
  size_t FUsedInChunk = kRecordsPerChunk;
  std::vector<PMFT_RECORD> FFreeRecords;

  std::vector<std::unique_ptr<char16_t[]>> FNameBlocks;
  size_t FNameUsed = kNameBlockUnits;
  // Freed names by buffer length; a freed buffer holds the next-pointer of its list.
  std::vector<char16_t*> FFreeNames;
  std::vector<std::unique_ptr<char16_t[]>> FLargeNames;  // over one block: rare roots
  size_t FBytesReserved = 0;
};
