#include "engine/mft/mft_process_thread.h"

#include <algorithm>
#include <exception>

#include "engine/store/ntfs_files.h"

TNTFS_ProcessThread::TNTFS_ProcessThread(TNTFS_FILES& nf) : FNF(nf), FThread([this] { Execute(); }) {}

TNTFS_ProcessThread::~TNTFS_ProcessThread() {
  WaitIdle();
  {
    std::lock_guard lock(FLock);
    FTerminated = true;
  }
  FSignalRestart.notify_one();
  FThread.join();
}

void TNTFS_ProcessThread::WaitPendingAtMost(size_t blocks) {
  std::unique_lock lock(FLock);
  FIdle.wait(lock, [&] { return FQueue.size() <= blocks; });
}

void TNTFS_ProcessThread::Start(uint64_t fromRecNo, int count, uint8_t* data) {
  {
    std::lock_guard lock(FLock);
    FQueue.push_back(TBlock{fromRecNo, count, data});
  }
  FSignalRestart.notify_one();
}

std::string TNTFS_ProcessThread::ErrorMessage() const {
  std::exception_ptr error;
  {
    std::lock_guard lock(FLock);
    error = FError;
  }
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return *e.what() ? e.what() : "error while decoding";
  } catch (...) {
    return "unknown error while decoding";
  }
}

void TNTFS_ProcessThread::Execute() {
  std::unique_lock lock(FLock);
  while (true) {
    FSignalRestart.wait(lock, [this] { return !FQueue.empty() || FTerminated; });
    if (FQueue.empty()) return;  // terminated, with nothing left to do
    const TBlock block = FQueue.front();
    // After a failure blocks are no longer decoded, only acknowledged: the reader
    // stops at its next look at WasError.
    if (!FWasError.load()) {
      lock.unlock();
      // Kept as it was thrown: making a message here could throw in turn, and nothing
      // may leave this thread. The reading thread turns it into the store's error.
      std::exception_ptr error;
      try {
        DecodeBlock(block);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error) {
        FError = error;
        FWasError.store(true);
      }
    }
    FQueue.pop_front();
    FIdle.notify_all();
  }
}

void TNTFS_ProcessThread::DecodeBlock(const TBlock& block) {
  uint8_t* data = block.Data;
  const size_t recordSize = FNF.FVolData.BytesPerFileRecordSegment;
  const uint64_t limit = static_cast<uint64_t>(FNF.NumMFTRecords);
  uint64_t recno = block.FromRecNo;
  for (int i = 0; i < block.Count && recno < limit; ++i, ++recno) {
    // Decoding waits on memory, not on arithmetic: ask for the record after next while
    // this one is decoded. Its first half-kilobyte holds what most records use.
    if (i + 2 < block.Count) {
      const uint8_t* ahead = data + static_cast<size_t>(i + 2) * recordSize;
      for (size_t line = 0; line < std::min<size_t>(recordSize, 512); line += 64) __builtin_prefetch(ahead + line);
    }
    FNF.ProcessRecord(data + static_cast<size_t>(i) * recordSize, recno, false);
  }
  FNumFiles.store(static_cast<int64_t>(FNF.FFileList.size() - FNF.FDirList.size()), std::memory_order_relaxed);
  FNumDirs.store(static_cast<int64_t>(FNF.FDirList.size()), std::memory_order_relaxed);
  FNumOOS.store(static_cast<int64_t>(FNF.FOOSFileList.size()), std::memory_order_relaxed);
}
