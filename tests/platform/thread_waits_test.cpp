#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/processors.h"

// What tells a walk that it waits for the device: the time a thread slept, apart from
// the time it computed.
TEST(ThreadWaits, ASleepCountsAndComputingDoesNot) {
  const TThreadWaits before = ThreadWaits();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int64_t slept = SleptBetween(before, ThreadWaits());
  // Preempted meanwhile (a busy machine): nothing can be said, and the caller ignores it.
  if (slept >= 0) {
    EXPECT_GE(slept, 4000000);
  }

  const TThreadWaits busy = ThreadWaits();
  volatile uint64_t sum = 0;
  for (uint64_t i = 0; i < 2000000; ++i) sum = sum + i;
  const int64_t computed = SleptBetween(busy, ThreadWaits());
  EXPECT_TRUE(computed == 0 || computed == -1) << computed;
}
