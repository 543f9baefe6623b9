#include "engine/store/parallel_ranges.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/processors.h"

unsigned ParallelThreads() {
  return static_cast<unsigned>(std::clamp(UsableProcessorCount(), 1, 8));
}

void RunRanges(const std::vector<size_t>& bounds, const std::function<void(size_t, size_t)>& work) {
  if (bounds.size() < 2) return;
  // An exception must not leave a thread: it would end the process. Each range keeps
  // the first one, and it is thrown here once every range has stopped.
  std::mutex failedLock;
  std::exception_ptr failed;
  auto guarded = [&](size_t from, size_t to) {
    try {
      work(from, to);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failedLock);
      if (!failed) failed = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(bounds.size() - 2);
  for (size_t k = 1; k + 1 < bounds.size(); ++k) {
    try {
      pool.emplace_back(guarded, bounds[k], bounds[k + 1]);
    } catch (const std::system_error&) {
      guarded(bounds[k], bounds[k + 1]);  // no thread to be had: this range runs here
    }
  }
  guarded(bounds[0], bounds[1]);
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

std::vector<size_t> SplitBounds(size_t n) {
  const size_t threads = n < kParallelItems ? 1 : ParallelThreads();
  std::vector<size_t> bounds;
  for (size_t k = 0; k <= threads; ++k) bounds.push_back(n * k / threads);
  return bounds;
}

void RunSplit(size_t n, const std::function<void(size_t, size_t)>& work) {
  RunRanges(SplitBounds(n), work);
}
