/*
 * Runs one work function on its own thread and turns how it ended into an outcome: a thrown
 * TTaskCancelled, or a return after Cancel, sets FCancelled, and any other throw fills FError.
 * Start resets all shared state before the thread exists, and FFinished is stored last with
 * release order, so Error and WasCancelled can be read once Finished is true.
 */
#include "app/background_task.h"

#include <exception>

TBackgroundTask::~TBackgroundTask() {
  Cancel();
  Wait();
}

void TBackgroundTask::Start(TWork work) {
  if (Running()) throw std::logic_error("a background task is still running");
  FCancel.store(false);
  FFinished.store(false);
  FCancelled = false;
  FError.clear();
  {
    const std::lock_guard lock(FLock);
    FProgress = {};
  }
  FThread = std::thread([this, work = std::move(work)] {
    try {
      work(*this);
    } catch (const TTaskCancelled&) {
      FCancelled = true;
    } catch (const std::exception& e) {
      FError = e.what();
      if (FError.empty()) FError = "unknown error";
    } catch (...) {
      FError = "unknown error";
    }
    // A work that noticed the request and returned quietly was cancelled too.
    if (FError.empty() && CancelRequested()) FCancelled = true;
    FFinished.store(true, std::memory_order_release);
  });
}

void TBackgroundTask::Wait() {
  if (FThread.joinable()) FThread.join();
}

void TBackgroundTask::Report(uint64_t done, uint64_t total) {
  const std::lock_guard lock(FLock);
  FProgress.Done = done;
  FProgress.Total = total;
  // A done of 50 with a total of 200 gives 25, a done past the total is held at 100, and an
  // unknown total of 0 gives 0.
  FProgress.Percent = total ? static_cast<int>(done >= total ? 100 : done * 100 / total) : 0;
}

void TBackgroundTask::ThrowIfCancelled() const {
  if (CancelRequested()) throw TTaskCancelled();
}

TTaskProgress TBackgroundTask::Progress() const {
  const std::lock_guard lock(FLock);
  return FProgress;
}
