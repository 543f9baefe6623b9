/*
 * Hands out records, folder totals and names from page blocks, tracked by the class's counters.
 * Records fill chunks in order, with FChunksInUse and FUsedInChunk marking the next slot; chunks
 * made ahead by ReserveRecords are used before any new one, and freed records are reused first.
 * Small names come from shared blocks or per-length free lists threaded through the freed buffers
 * themselves, while large ones get a heap array of their own. Reset drops every block at once.
 */
#include "engine/store/record_allocator.h"

#include <cstring>
#include <functional>
#include <new>

#include "platform/memory_pages.h"

namespace {

// Throws std::bad_alloc on a null block, so no caller ever stores an empty one.
template <class T>
T* NewBlock(size_t count, bool largePages) {
  void* block = AllocatePageBlock(count * sizeof(T), largePages);
  if (!block) throw std::bad_alloc();
  return static_cast<T*>(block);
}

// A freed name buffer of at least this many units can hold a list pointer (copied in
// and out with memcpy, so the buffer needs no alignment).
constexpr size_t kMinListedUnits = (sizeof(char16_t*) + sizeof(char16_t) - 1) / sizeof(char16_t);
}

PMFT_RECORD TRecordAllocator::NewRecord() {
  if (!FFreeRecords.empty()) {
    // A freed record of the same type: a new one takes its place, zeroed. The common
    // record is the first and only base of every record type, so it starts the storage.
    PMFT_RECORD r = FFreeRecords.back();
    FFreeRecords.pop_back();
    return FConstruct(r);
  }
  // FUsedInChunk starts at SIZE_MAX, so the first call always lands here; a chunk already made by
  // ReserveRecords is taken before a new one is allocated.
  if (FUsedInChunk >= FRecordsPerChunk) {
    if (FChunksInUse == FRecordChunks.size()) {
      FRecordChunks.emplace_back(NewBlock<std::byte>(FRecordsPerChunk * FRecordSize, FLargePages));
      FBytesReserved += FRecordsPerChunk * FRecordSize;
    }
    ++FChunksInUse;
    FUsedInChunk = 0;
  }
  return FConstruct(FRecordChunks[FChunksInUse - 1].get() + FRecordSize * FUsedInChunk++);
}

std::vector<TRecordAllocator::TSpan> TRecordAllocator::ReserveRecords(size_t records) {
  std::vector<TSpan> spans;
  size_t room = 0;
  // Room is counted as the tail of the chunk being filled, then whole reserved chunks, then new
  // chunks until it covers `records`. Example: 1000 per chunk, 400 used, none reserved, 2500
  // wanted: room 600, then 1600, then 2600, so two chunks are added.
  if (FChunksInUse > 0 && FUsedInChunk < FRecordsPerChunk) {
    room = FRecordsPerChunk - FUsedInChunk;
    spans.push_back({FRecordChunks[FChunksInUse - 1].get() + FRecordSize * FUsedInChunk, room * FRecordSize});
  }
  for (size_t i = FChunksInUse; i < FRecordChunks.size(); ++i, room += FRecordsPerChunk)
    spans.push_back({FRecordChunks[i].get(), FRecordsPerChunk * FRecordSize});
  for (; room < records; room += FRecordsPerChunk) {
    FRecordChunks.emplace_back(NewBlock<std::byte>(FRecordsPerChunk * FRecordSize, FLargePages));
    FBytesReserved += FRecordsPerChunk * FRecordSize;
    spans.push_back({FRecordChunks.back().get(), FRecordsPerChunk * FRecordSize});
  }
  return spans;
}

void TRecordAllocator::DisposeRecord(PMFT_RECORD r) {
  if (r) FFreeRecords.push_back(r);
}

bool TRecordAllocator::Holds(const TMFT_RECORD* r) const {
  // std::less orders pointers into different chunks too.
  const std::less<const void*> before;
  const void* at = r;
  for (size_t i = 0; i < FRecordChunks.size(); ++i) {
    const std::byte* first = FRecordChunks[i].get();
    // Reserved chunks count zero records, so memory not yet handed out is never reported as held.
    const size_t used = i + 1 < FChunksInUse ? FRecordsPerChunk : i + 1 == FChunksInUse ? FUsedInChunk : 0;
    const std::byte* end = first + used * FRecordSize;
    if (before(at, first) || !before(at, end)) continue;
    // The remainder rejects pointers into the middle of a record.
    return (reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(first)) % FRecordSize == 0;
  }
  return false;
}

TFolderTotals* TRecordAllocator::NewFolderTotals() {
  if (FTotalsUsed == kTotalsPerBlock) {
    FTotalsBlocks.emplace_back(NewBlock<TFolderTotals>(kTotalsPerBlock, FLargePages));
    FBytesReserved += kTotalsPerBlock * sizeof(TFolderTotals);
    FTotalsUsed = 0;
  }
  return ::new (FTotalsBlocks.back().get() + FTotalsUsed++) TFolderTotals();
}

char16_t* TRecordAllocator::NewName(const char16_t* text, size_t len) {
  size_t units = len + 1;
  char16_t* buf = nullptr;
  // Pops the list head; the next pointer sits in the buffer's first bytes.
  if (units < FFreeNames.size() && FFreeNames[units] != nullptr) {
    buf = FFreeNames[units];
    char16_t* next;
    std::memcpy(&next, buf, sizeof next);
    FFreeNames[units] = next;
  } else if (units > kNameBlockUnits / 4) {
    FLargeNames.emplace_back(new char16_t[units]);
    buf = FLargeNames.back().get();
  } else {
    size_t aligned = FNameUsed;
    // A name that does not fit starts a new block and leaves the rest of the old one unused.
    if (aligned + units > kNameBlockUnits) {
      FNameBlocks.emplace_back(NewBlock<char16_t>(kNameBlockUnits, FLargePages));
      FBytesReserved += kNameBlockUnits * sizeof(char16_t);
      aligned = 0;
    }
    buf = FNameBlocks.back().get() + aligned;
    FNameUsed = aligned + units;
  }
  if (len) std::memcpy(buf, text, len * sizeof(char16_t));
  buf[len] = 0;
  return buf;
}

void TRecordAllocator::FreeName(char16_t* name, size_t len) {
  size_t units = len + 1;
  // Buffers too short to hold a pointer, and large ones owned by FLargeNames, are not listed.
  if (!name || units < kMinListedUnits || units > kNameBlockUnits / 4) return;
  if (FFreeNames.size() <= units) FFreeNames.resize(units + 1, nullptr);
  // Stores the old head in the buffer before making it the head.
  std::memcpy(name, &FFreeNames[units], sizeof(char16_t*));
  FFreeNames[units] = name;
}

void TRecordAllocator::Reset() {
  FRecordChunks.clear();
  FChunksInUse = 0;
  // These values match the member initialisers, so the next request of each kind starts a new
  // block.
  FUsedInChunk = SIZE_MAX;
  FFreeRecords.clear();
  FTotalsBlocks.clear();
  FTotalsUsed = kTotalsPerBlock;
  FNameBlocks.clear();
  FNameUsed = kNameBlockUnits;
  FFreeNames.clear();
  FLargeNames.clear();
  FBytesReserved = 0;
}

void TRecordAllocator::TBlockFree::operator()(void* block) const { FreePageBlock(block); }
