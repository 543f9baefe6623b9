#include "app/mft_thread.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "query/filter_results.h"

void TScanProgressBoard::Notify() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FSignalled = true;
  }
  FCond.notify_all();
}

void TScanProgressBoard::WaitFor(int ms) {
  std::unique_lock<std::mutex> g(FLock);
  FCond.wait_for(g, std::chrono::milliseconds(ms), [this] { return FSignalled; });
  FSignalled = false;
}

TAggregateProgress AggregateScanProgress(const std::vector<TStoreProgress>& workers) {
  TAggregateProgress a;
  if (workers.empty()) return a;
  bool allWeighted = true;
  double weights = 0;
  int64_t percents = 0;
  for (const TStoreProgress& w : workers) {
    a.Files += w.Files;
    a.Folders += w.Folders;
    percents += w.Percent;
    allWeighted = allWeighted && w.Weight > 0;
    weights += static_cast<double>(w.Weight);
  }
  if (allWeighted) {
    int64_t sum = 0;
    for (const TStoreProgress& w : workers)
      sum += std::llround(static_cast<double>(w.Percent) * static_cast<double>(w.Weight) / weights);
    a.Percent = static_cast<int>(std::min<int64_t>(sum, 100));
  } else {
    a.Percent = static_cast<int>(percents / static_cast<int64_t>(workers.size()));
  }
  return a;
}

TMFTThread::TMFTThread(TNTFS_FILES& store, TScanProgressBoard& board)
    : _m(store), FBoard(board), FOwnerProgress(std::move(store.OnProgress)) {
  _m.OnProgress = [this](int, int percent, int64_t files, int64_t dirs) { OnStoreProgress(percent, files, dirs); };
}

TMFTThread::~TMFTThread() {
  Join();
  // The store outlives this object: later reports (a rescan, a dump) must not reach it.
  _m.OnProgress = std::move(FOwnerProgress);
}

void TMFTThread::Start() { FThread = std::thread([this] { Execute(); }); }

void TMFTThread::Join() {
  if (FThread.joinable()) FThread.join();
}

TStoreProgress TMFTThread::Progress() const {
  return {_percent.load(std::memory_order_relaxed), _numfiles.load(std::memory_order_relaxed),
          _numdirs.load(std::memory_order_relaxed), FWeight.load(std::memory_order_relaxed)};
}

void TMFTThread::OnStoreProgress(int percent, int64_t files, int64_t dirs) {
  // Reports come from this thread (the store's reading thread), which is also the one
  // that sets NumMFTRecords, so the weight is read here rather than by the waiter.
  FWeight.store(_m.NumMFTRecords, std::memory_order_relaxed);
  _percent.store(percent, std::memory_order_relaxed);
  _numfiles.store(files, std::memory_order_relaxed);
  _numdirs.store(dirs, std::memory_order_relaxed);
  FBoard.Notify();
}

void TMFTThread::Execute() {
  bool prepared = true;
  if (PrepareSource) {
    try {
      PrepareSource(_m);
    } catch (const std::exception& e) {
      _m.SetError(e.what());
      prepared = false;
    } catch (...) {
      // Nothing may leave the thread: that would end the process.
      _m.SetError("unknown error");
      prepared = false;
    }
  }
  if (prepared) RunScanWithFilters(_m, TScanFilter{FilterInclude, FilterExclude, MatchEntirePath}, WasCSVFile);
  // The name order is numbered here, while the store is still this thread's, so that
  // the results are shown without sorting a million names first; the waiting thread
  // only moves the numbers of later stores past those of the earlier ones.
  int counter = 1;
  try {
    TNTFS_FILES::SetNameSortIndex(_m.MFTRoot, counter, _m.FoldTable());
  } catch (const std::exception& e) {
    _m.SetError(e.what());
  }
  FNamesNumbered = counter - 1;
  FFinished.store(true, std::memory_order_release);
  FBoard.Notify();
}
