// Chunked allocation of records and names for one store.
//
// A store holds millions of records that must never move (views keep pointers), so
// records come from fixed chunks instead of one heap block each, and names are
// exact-length UTF-16 buffers carved from large blocks. Freed records and names go to
// free lists and are reused. Not thread-safe: a store is filled by one thread at a time
// (or under the walk's lock).
//
// An allocator hands out records of one type, fixed when it is made: plain TMFT_RECORDs,
// or a type that extends them (a store that reads an MFT keeps its decoding state in
// each entry). Chunks are laid out at that type's stride, so a store without the state
// pays nothing for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/mft_record.h"

// Names the record type an allocator hands out.
template <class T>
struct TRecordType {};

class TRecordAllocator {
 public:
  TRecordAllocator() : TRecordAllocator(TRecordType<TMFT_RECORD>{}) {}
  template <class T>
  explicit TRecordAllocator(TRecordType<T>)
      : FRecordSize(sizeof(T)), FConstruct([](void* at) -> PMFT_RECORD { return ::new (at) T(); }) {
    static_assert(std::is_base_of_v<TMFT_RECORD, T> || std::is_same_v<T, TMFT_RECORD>);
    // Records are released by dropping their chunks, never destroyed one by one.
    static_assert(std::is_trivially_destructible_v<T>);
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && sizeof(T) % alignof(T) == 0);
  }
  TRecordAllocator(const TRecordAllocator&) = delete;
  TRecordAllocator& operator=(const TRecordAllocator&) = delete;

  // A zeroed record of the allocator's type.
  PMFT_RECORD NewRecord();
  // Returns the record's memory; the caller has already released its data.
  void DisposeRecord(PMFT_RECORD r);
  // Bytes per record handed out: sizeof the allocator's record type.
  size_t RecordSize() const { return FRecordSize; }
  // True when `r` is a record this allocator handed out (and has not reset since).
  bool Holds(const TMFT_RECORD* r) const;

  // Memory for `records` more records, allocated now and handed out, in order, before
  // any made later; none of it is touched. Another thread with time to spare may fault
  // these pages in (they are written only by whoever calls NewRecord).
  struct TSpan {
    std::byte* First;
    size_t Bytes;
  };
  std::vector<TSpan> ReserveRecords(size_t records);

  // A buffer of len+1 code units holding `text` (len units) and a NUL.
  char16_t* NewName(const char16_t* text, size_t len);
  void FreeName(char16_t* name, size_t len);

  // Releases everything at once; every record and name handed out becomes invalid.
  void Reset();

  size_t BytesReserved() const { return FBytesReserved; }

 private:
  static constexpr size_t kRecordsPerChunk = 16384;
  static constexpr size_t kNameBlockUnits = 1 << 20;

  size_t FRecordSize;
  PMFT_RECORD (*FConstruct)(void* at);  // value-initialises (zeroes) a record at `at`
  std::vector<std::unique_ptr<std::byte[]>> FRecordChunks;  // kRecordsPerChunk records each
  size_t FChunksInUse = 0;  // the last of these is being filled; the rest are reserved
  size_t FUsedInChunk = kRecordsPerChunk;
  std::vector<PMFT_RECORD> FFreeRecords;

  std::vector<std::unique_ptr<char16_t[]>> FNameBlocks;
  size_t FNameUsed = kNameBlockUnits;
  // Freed names by buffer length; a freed buffer holds the next-pointer of its list.
  std::vector<char16_t*> FFreeNames;
  std::vector<std::unique_ptr<char16_t[]>> FLargeNames;  // over one block: rare roots
  size_t FBytesReserved = 0;
};
