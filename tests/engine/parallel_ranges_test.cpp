// Passes split between threads: a failure in any range, on the calling thread or on a
// helper, reaches the caller as the exception it was, after every range has stopped;
// before, one thrown on a helper thread ended the process.
#include "engine/store/parallel_ranges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

TEST(ParallelRanges, AFailureInAnyRangeReachesTheCallerAfterAllRangesStopped) {
  const std::vector<size_t> bounds{0, 10, 20, 30, 40};
  struct Case {
    const char* what;
    std::vector<size_t> failing;  // ranges, by their first item
  } cases[] = {
      {"the calling thread's range", {0}},
      {"a helper's range", {20}},
      {"the last helper's range", {30}},
      {"every range", {0, 10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::atomic<int>> done(40);
    try {
      RunRanges(bounds, [&](size_t from, size_t to) {
        for (size_t f : c.failing)
          if (f == from) throw std::runtime_error("range " + std::to_string(from));
        for (size_t i = from; i < to; ++i) done[i].fetch_add(1);
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("range ", 0), 0u);
    }
    for (size_t i = 0; i < done.size(); ++i) {
      bool failed = false;
      for (size_t f : c.failing) failed |= i >= f && i < f + 10;
      EXPECT_EQ(done[i].load(), failed ? 0 : 1) << i;
    }
  }
  // Without a failure every item is done once.
  std::atomic<size_t> sum{0};
  RunSplit(200000, [&](size_t from, size_t to) { sum.fetch_add(to - from); });
  EXPECT_EQ(sum.load(), 200000u);
}
