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

#include "engine/store/mft_record.h"

// Names the record type an allocator hands out.
template <class T>
struct TRecordType {};

class TRecordAllocator {
 public:
  TRecordAllocator() : TRecordAllocator(TRecordType<TMFT_RECORD>{}) {}
  // largePages: memory of large pages (see AllocatePageBlock), for stores whose memory
  // is faulted in ahead of use.
  template <class T>
  explicit TRecordAllocator(TRecordType<T>, bool largePages = false)
      : FRecordSize(sizeof(T)), FRecordsPerChunk(kChunkBytes / sizeof(T)), FLargePages(largePages), FConstruct([](void* at) -> PMFT_RECORD { return ::new (at) T(); }) {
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

  // A zeroed block of folder totals, which lives until Reset.
  TFolderTotals* NewFolderTotals();

  // A buffer of len+1 code units holding `text` (len units) and a NUL.
  char16_t* NewName(const char16_t* text, size_t len);
  void FreeName(char16_t* name, size_t len);

  // Releases everything at once; every record and name handed out becomes invalid.
  void Reset();

  size_t BytesReserved() const { return FBytesReserved; }

 private:
  // Chunks of whole large pages (4 MiB), so that no page is only partly records.
  static constexpr size_t kChunkBytes = size_t{4} << 20;
  static constexpr size_t kNameBlockUnits = 1 << 20;

  size_t FRecordSize;
  size_t FRecordsPerChunk;
  bool FLargePages;
  PMFT_RECORD (*FConstruct)(void* at);  // value-initialises (zeroes) a record at `at`
  struct TBlockFree {
    void operator()(void* block) const;
  };
  template <class T>
  using TBlock = std::unique_ptr<T[], TBlockFree>;
  std::vector<TBlock<std::byte>> FRecordChunks;  // FRecordsPerChunk records each
  size_t FChunksInUse = 0;  // the last of these is being filled; the rest are reserved
  size_t FUsedInChunk = SIZE_MAX;  // full: the next record starts a chunk
  std::vector<PMFT_RECORD> FFreeRecords;

  static constexpr size_t kTotalsPerBlock = (size_t{1} << 20) / sizeof(TFolderTotals);
  std::vector<TBlock<TFolderTotals>> FTotalsBlocks;
  size_t FTotalsUsed = kTotalsPerBlock;

  std::vector<TBlock<char16_t>> FNameBlocks;
  size_t FNameUsed = kNameBlockUnits;
  // Freed names by buffer length; a freed buffer holds the next-pointer of its list.
  std::vector<char16_t*> FFreeNames;
  std::vector<std::unique_ptr<char16_t[]>> FLargeNames;  // over one block: rare roots
  size_t FBytesReserved = 0;
};
