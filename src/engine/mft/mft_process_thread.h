// The decoding worker of an MFT read.
//
// The reading thread reads the table in blocks and hands each block over; this worker
// decodes and merges their records into the store, in the order handed over, while the
// next blocks are read. Blocks queue up, so a slow read or a slow decode of one block
// does not stall the other thread. During the read the worker is the only thread that
// touches the store's lists, so it publishes the counts that progress reports need in
// atomics; the reading thread never looks at the lists themselves. Hand-over is a mutex
// and two condition variables: the reader waits for "few enough pending", the worker
// for "a block is queued".
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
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

  // Blocks until every block handed over is done (or the worker has failed).
  void WaitIdle() { WaitPendingAtMost(0); }
  // Blocks until at most `blocks` handed-over blocks are not done yet. Blocks finish in
  // the order handed over, so the older ones are then free again.
  void WaitPendingAtMost(size_t blocks);
  // Queues a block of `count` records, the first being `fromRecNo`. The bytes stay the
  // caller's but must not be touched until the block is done.
  void Start(uint64_t fromRecNo, int count, uint8_t* data);

  bool WasError() const { return FWasError.load(); }
  std::string ErrorMessage() const;

  // Counts as of the last finished block: files, folders, parked out-of-order records.
  int64_t NumFiles() const { return FNumFiles.load(std::memory_order_relaxed); }
  int64_t NumDirs() const { return FNumDirs.load(std::memory_order_relaxed); }
  int64_t NumOutOfSequence() const { return FNumOOS.load(std::memory_order_relaxed); }

 private:
  struct TBlock {
    uint64_t FromRecNo;
    int Count;
    uint8_t* Data;
  };

  void Execute();
  void DecodeBlock(const TBlock& block);

  TNTFS_FILES& FNF;
  mutable std::mutex FLock;
  std::condition_variable FSignalRestart;  // a block is queued, or the worker must end
  std::condition_variable FIdle;           // a block is done
  std::deque<TBlock> FQueue;               // handed over and not done, oldest first
  bool FTerminated = false;
  std::atomic<bool> FWasError{false};
  std::exception_ptr FError;  // the first failure; guarded by FLock
  std::atomic<int64_t> FNumFiles{0}, FNumDirs{0}, FNumOOS{0};
  std::thread FThread;  // last: starts after everything above exists
};
