#include "engine/store/parallel_ranges.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/processors.h"

unsigned ParallelThreads() {
  return static_cast<unsigned>(std::clamp(UsableProcessorCount(), 1, 8));
}

void RunRanges(const std::vector<size_t>& bounds, const std::function<void(size_t, size_t)>& work) {
  if (bounds.size() < 2) return;
  std::vector<std::thread> pool;
  for (size_t k = 1; k + 1 < bounds.size(); ++k) {
    try {
      pool.emplace_back(work, bounds[k], bounds[k + 1]);
    } catch (const std::system_error&) {
      work(bounds[k], bounds[k + 1]);  // no thread to be had: this range runs here
    }
  }
  work(bounds[0], bounds[1]);
  for (std::thread& t : pool) t.join();
}

void RunSplit(size_t n, const std::function<void(size_t, size_t)>& work) {
  const size_t threads = n < kParallelItems ? 1 : ParallelThreads();
  std::vector<size_t> bounds;
  for (size_t k = 0; k <= threads; ++k) bounds.push_back(n * k / threads);
  RunRanges(bounds, work);
}
