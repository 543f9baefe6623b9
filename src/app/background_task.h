// One piece of long work of the window (an export, a dump) on a thread of its own, so
// the window stays responsive: it polls Progress from a timer, may Cancel at any time
// and reads Error once the work has ended. The work reports its progress and asks
// whether to stop through the task it is given; a cancelled work throws TTaskCancelled
// (ThrowIfCancelled) so that whatever it was writing is dropped on the way out.
//
// Start, Cancel, Wait and the getters may be called from the owner's thread; Report and
// ThrowIfCancelled from the work. Destroying a running task cancels it and waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

class TTaskCancelled : public std::runtime_error {
 public:
  TTaskCancelled() : std::runtime_error("cancelled") {}
};

struct TTaskProgress {
  int Percent = 0;
  uint64_t Done = 0;   // what the work counts in: rows, bytes
  uint64_t Total = 0;  // 0 while not known
};

class TBackgroundTask {
 public:
  using TWork = std::function<void(TBackgroundTask&)>;

  TBackgroundTask() = default;
  ~TBackgroundTask();
  TBackgroundTask(const TBackgroundTask&) = delete;
  TBackgroundTask& operator=(const TBackgroundTask&) = delete;

  // Runs `work` on a new thread. Only one work at a time: the previous one must have
  // been waited for (Running() false).
  void Start(TWork work);
  // Started and not yet ended (Finished() tells when Wait would not block).
  bool Running() const { return FThread.joinable(); }
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  void Cancel() { FCancel.store(true, std::memory_order_relaxed); }
  // Joins the thread; afterwards Running() is false and the outcome can be read.
  void Wait();

  // --- for the work ---------------------------------------------------------------------
  void Report(uint64_t done, uint64_t total);
  bool CancelRequested() const { return FCancel.load(std::memory_order_relaxed); }
  void ThrowIfCancelled() const;

  // --- the outcome, once Finished ---------------------------------------------------------
  TTaskProgress Progress() const;
  bool WasCancelled() const { return FCancelled; }
  // Why the work failed; empty when it succeeded or was cancelled.
  const std::string& Error() const { return FError; }

 private:
  std::thread FThread;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FFinished{false};
  mutable std::mutex FLock;
  TTaskProgress FProgress;  // guarded by FLock
  bool FCancelled = false;  // written by the work before FFinished, read after it
  std::string FError;
};
