// The scan of one source on a thread of its own: the store's scan, then the filters and
// the folder totals (RunScanWithFilters), all on this thread; the store belongs to it
// until Finished() turns true. Progress is kept in atomics and announced to the
// waiting thread (TScanProgressBoard), which reads it and calls the caller's progress
// output on its own thread, so nothing a window owns is ever touched from here.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/ntfs_files.h"

// Where the scan threads signal the thread waiting for them: a progress report or the
// end of a thread.
class TScanProgressBoard {
 public:
  void Notify();
  // Waits until something was signalled since the last call, at most `ms` milliseconds.
  void WaitFor(int ms);

 private:
  std::mutex FLock;
  std::condition_variable FCond;
  bool FSignalled = false;
};

// One worker's last report, and its weight in the overall percent.
struct TStoreProgress {
  int Percent = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
  int64_t Weight = 0;  // records to process: positive only for MFT and dump reads
};
struct TAggregateProgress {
  int Percent = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
};
// Files and folders are summed. When every store has a positive weight the percent is
// the sum of round(percent_i * weight_i / sum of weights), at most 100; otherwise the
// integer mean of the percents.
TAggregateProgress AggregateScanProgress(const std::vector<TStoreProgress>& workers);

class TMFTThread {
 public:
  // Made stopped; Start runs it. The store's OnProgress is taken over until this
  // object is destroyed, which gives the store its own back.
  TMFTThread(TNTFS_FILES& store, TScanProgressBoard& board);
  ~TMFTThread();  // waits for the thread
  TMFTThread(const TMFTThread&) = delete;
  TMFTThread& operator=(const TMFTThread&) = delete;

  void Start();
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  void Join();
  TStoreProgress Progress() const;

  TNTFS_FILES& _m;
  bool WasCSVFile = false;
  std::u16string FilterInclude;
  std::u16string FilterExclude;
  bool MatchEntirePath = true;
  // Runs on the thread before the scan (fetching the table through the privileged
  // helper); an exception becomes the store's error and the scan is skipped.
  std::function<void(TNTFS_FILES&)> PrepareSource;
  // How many numbers the thread gave the store's tree in name order (SetNameSortIndex
  // from 1) once the scan was done; -1 until then. Read only after Join.
  int NamesNumbered() const { return FNamesNumbered; }

 private:
  void Execute();
  void OnStoreProgress(int percent, int64_t files, int64_t dirs);

  TScanProgressBoard& FBoard;
  TNFTS_OnProgress FOwnerProgress;  // the store's OnProgress before this took it over
  std::thread FThread;
  std::atomic<bool> FFinished{false};
  std::atomic<int> _percent{0};
  std::atomic<int64_t> _numfiles{0};
  std::atomic<int64_t> _numdirs{0};
  std::atomic<int64_t> FWeight{0};
  int FNamesNumbered = -1;
};
