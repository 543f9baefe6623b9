// The decoding worker of an MFT read.
//
// The reading thread reads the table in blocks and hands each block over; this worker
// decodes and merges its records into the store while the next block is read into the
// other buffer. During the read it is the only thread that touches the store's lists,
// so it publishes the counts that progress reports need in atomics; the reading thread
// never looks at the lists themselves. Hand-over is a mutex and two condition
// variables: the reader waits for "idle", the worker waits for "block ready".
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class TNTFS_FILES;

class TNTFS_ProcessThread {
 public:
  explicit TNTFS_ProcessThread(TNTFS_FILES& nf);
  // Waits until idle, then ends the worker.
  ~TNTFS_ProcessThread();
  TNTFS_ProcessThread(const TNTFS_ProcessThread&) = delete;
  TNTFS_ProcessThread& operator=(const TNTFS_ProcessThread&) = delete;

  // Blocks until the current block is done (or the worker has failed).
  void WaitIdle();
  // Hands a block of `count` records, the first being `fromRecNo`, to the idle worker.
  // The bytes stay the caller's but must not be touched until the worker is idle again.
  void Start(uint64_t fromRecNo, int count, uint8_t* data);

  bool WasError() const { return FWasError.load(); }
  std::string ErrorMessage() const;

  // Counts as of the last finished block: files, folders, parked out-of-order records.
  int64_t NumFiles() const { return FNumFiles.load(std::memory_order_relaxed); }
  int64_t NumDirs() const { return FNumDirs.load(std::memory_order_relaxed); }
  int64_t NumOutOfSequence() const { return FNumOOS.load(std::memory_order_relaxed); }

 private:
  void Execute();
  void DecodeBlock();

  TNTFS_FILES& FNF;
  mutable std::mutex FLock;
  std::condition_variable FSignalRestart;  // a block is ready, or the worker must end
  std::condition_variable FIdle;           // the block is done
  bool FBusy = false;
  bool FTerminated = false;
  uint64_t FFromMFTRecNo = 0;
  int FRecordsToProcess = 0;
  uint8_t* FMFTData = nullptr;
  std::atomic<bool> FWasError{false};
  std::string FErrorMessage;  // guarded by FLock
  std::atomic<int64_t> FNumFiles{0}, FNumDirs{0}, FNumOOS{0};
  std::thread FThread;  // last: starts after everything above exists
};
