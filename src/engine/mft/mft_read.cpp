// The MFT read: the whole table in large blocks, decoded while the next block is read.
//
// The reading thread (the caller of ProcessMFTRecords) positions and reads blocks of up
// to 512 records, one positioned read each, up to two blocks into one of four
// buffers, and queues each full buffer for the decoding worker (TNTFS_ProcessThread),
// which is the only thread that changes the store during the loop; a block never
// crosses an extent of the $MFT. Records whose position is
// unknown are read one at a time through the volume layer, fixed up already. After the
// loop, on the reading thread: the out-of-sequence extension records, orphan removal,
// closing the source, and the root. A dump file is read the same way, from its start.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/mft/mft_process_thread.h"
#include "engine/store/ntfs_files.h"
#include "engine/mft/record_fixups.h"
#include "platform/memory_pages.h"
#include "platform/ntfs_volume.h"
#include "platform/read_only_file.h"

namespace {
constexpr uint64_t kBlockRecords = 512;
// Blocks are handed to the worker two at a time: a hand-over that finds the other
// thread waiting costs a wake-up, which on a busy machine outweighs decoding a block.
constexpr uint64_t kBlocksPerHandOver = 2;
constexpr uint64_t kProgressEveryBlocks = 50;
constexpr uint64_t kMaxHandOverBytes = 8 << 20;
// With only two buffers each thread waits whenever the other is a little slower on one
// hand-over; more let the reader run ahead and even that out, in no more memory than
// two larger buffers took.
constexpr size_t kHandOverBuffers = 4;
}  // namespace

void TNTFS_FILES::ReportProgress(int percent, int64_t files, int64_t dirs) {
  if (OnProgress) OnProgress(index, percent, files, dirs);
}

void TNTFS_FILES::ReadMFT() {
  const uint64_t rs = FVolData.BytesPerFileRecordSegment;
  const bool dump = FMFTFile != nullptr;
  if (!dump && !FVolume) throw std::runtime_error("No volume or MFT file is open");
  NumMFTRecords = FVolData.MftValidDataLength / static_cast<int64_t>(rs);
  const auto wanted = static_cast<uint64_t>(NumMFTRecords);
  // What the source really holds bounds everything that is sized from the count, and
  // record numbers beyond it are not trusted.
  const uint64_t held = dump ? FDumpDataBytes / rs : FVolume->MftDataSize() / rs;
  const uint64_t sized = std::min(wanted, held);
  SetRecordLimit(sized);

  // Buffers never hold more records than the source has, nor more than 8 MiB.
  const uint64_t perHandOver =
      std::max<uint64_t>(1, std::min({kBlocksPerHandOver * kBlockRecords, sized, kMaxHandOverBytes / rs}));
  const uint64_t perBlock = std::min(kBlockRecords, perHandOver);
  // Left uninitialised: every byte is read into before it is used.
  std::unique_ptr<uint8_t[]> buffers[kHandOverBuffers];
  for (auto& b : buffers) b = std::make_unique_for_overwrite<uint8_t[]>(perHandOver * rs);
  if (!dump && !FUseReadMFTFunction) {
    const auto first = FMFTExtentsAvailable ? RecordPosFromExtents(0) : RecordPosFromRuns(0);
    if (!first) FUseReadMFTFunction = true;
  }
  FFileList.reserve(sized);
  FFileListIndex.assign(sized, 0);
  FDirListIndex.assign(sized, 0);

  auto percentOf = [&](uint64_t next, int64_t oos) {
    const double whole = static_cast<double>(wanted) + static_cast<double>(oos);
    return whole > 0 ? static_cast<int>(static_cast<double>(next) / whole * 100.0) : 100;
  };

  // Reads one block starting at record `first` into `buf`: one positioned read of up to
  // 512 records that lie contiguously, or single records. Returns the records read.
  auto readBlock = [&](uint64_t first, uint8_t* buf, uint64_t room) -> uint64_t {
    const uint64_t most = std::min(perBlock, room);
    uint64_t count = 0;
    if (dump) {
      const uint64_t available = held > first ? held - first : 0;
      count = std::min({available, most, wanted - first});
      if (count == 0 || FMFTFile->ReadAt(first * rs, buf, count * rs) != count * rs)
        throw std::runtime_error("Did not read correct number of bytes");
      return count;
    }
    std::optional<TMFTPos> pos;
    if (!FUseReadMFTFunction) {
      pos = FMFTExtentsAvailable ? RecordPosFromExtents(first) : RecordPosFromRuns(first);
      if (!pos) FUseReadMFTFunction = true;  // for the rest of the scan
    }
    if (pos && pos->Count > 0) {
      count = std::min({pos->Count, most, wanted - first});
      FVolume->ReadExact(pos->Position, buf, count * rs);
      return count;
    }
    // One record at a time: the whole rest of the table once a position was not found,
    // or just this record when it straddles two extents.
    count = FUseReadMFTFunction ? std::min(most, wanted - first) : 1;
    for (uint64_t i = 0; i < count; ++i)
      if (!ReadMFTRecord(first + i, buf + i * rs, rs)) std::memset(buf + i * rs, 0, rs);
    return count;
  };

  // The records' memory is faulted in by this thread, ahead of the worker that fills
  // it: the kernel supplying and clearing the pages costs about a third of what the
  // decoding does, and only with that cost here is the two threads' work about even.
  const std::vector<TRecordAllocator::TSpan> spans = FAlloc.ReserveRecords(sized);
  size_t span = 0, spanDone = 0;
  uint64_t prefaulted = 0;
  auto prefaultUpTo = [&](uint64_t bytes) {
    while (prefaulted < bytes && span < spans.size()) {
      const uint64_t step = std::min<uint64_t>({spans[span].Bytes - spanDone, bytes - prefaulted, 1 << 20});
      PrefaultForWriting(spans[span].First + spanDone, step);
      spanDone += step;
      prefaulted += step;
      if (spanDone == spans[span].Bytes) ++span, spanDone = 0;
    }
  };

  uint64_t next = 0;
  {
    TNTFS_ProcessThread worker(*this);
    ReportProgress(0, 0, 0);
    size_t current = 0;
    uint64_t blocks = 0;
    try {
      while (next < wanted) {
        // Blocks finish in order, so this buffer is free once fewer than all are queued.
        worker.WaitPendingAtMost(kHandOverBuffers - 1);
        uint8_t* buf = buffers[current].get();
        uint64_t count = 0;
        for (uint64_t b = 0; b < kBlocksPerHandOver && count < perHandOver && next + count < wanted; ++b, ++blocks) {
          const uint64_t got = readBlock(next + count, buf + count * rs, perHandOver - count);
          // The fix-ups while the records are still in this thread's cache: in the
          // worker they cost a cache miss for the end of each record.
          for (uint64_t i = count; i < count + got; ++i) PrepareRecordForDecoding(buf + i * rs, rs);
          count += got;
          if (blocks % kProgressEveryBlocks == kProgressEveryBlocks - 1)
            ReportProgress(percentOf(next + count, worker.NumOutOfSequence()), worker.NumFiles(), worker.NumDirs());
        }
        if (worker.WasError()) throw std::runtime_error(worker.ErrorMessage());
        worker.Start(next, static_cast<int>(count), buf);
        current = (current + 1) % kHandOverBuffers;
        next += count;
        prefaultUpTo((next + 2 * perHandOver) * FAlloc.RecordSize());
        if (Cancelled()) break;
      }
    } catch (const std::exception& e) {
      SetError(e.what());
    }
    worker.WaitIdle();
    // A failure in the last block is reported too, not only one seen before a hand-over.
    if (worker.WasError() && !WasError) SetError(worker.ErrorMessage());
  }
  const auto files = [&] { return static_cast<int64_t>(FFileList.size() - FDirList.size()); };
  const auto dirs = [&] { return static_cast<int64_t>(FDirList.size()); };
  ReportProgress(percentOf(next, static_cast<int64_t>(FOOSFileList.size())), files(), dirs());

  try {
    ProcessOutOfSequenceRecords();
  } catch (const std::exception& e) {
    if (!WasError) SetError(e.what());
    FOOSFileList.clear();
  }
  ReportProgress(100, files(), dirs());
  try {
    RemoveOrphans();
  } catch (const std::exception& e) {
    if (!WasError) SetError(e.what());
  }
  CloseSource();
  FreeFreemeList();
}
