#include "engine/store/faircrit.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(FairCriticalSection, ExcludesOthersAndServesInArrivalOrder) {
  TFairCriticalSection cs;
  EXPECT_TRUE(cs.TryEnter());
  EXPECT_FALSE(cs.TryEnter());  // held
  cs.Leave();

  // Threads queue while the lock is held; each takes its ticket before the next one
  // starts, so they must be let in exactly in that order.
  std::vector<int> order;
  cs.Enter();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    const uint32_t before = cs.EnterCounter.load();
    threads.emplace_back([&cs, &order, i] {
      cs.Enter();
      order.push_back(i);
      cs.Leave();
    });
    while (cs.EnterCounter.load() == before) std::this_thread::yield();
  }
  EXPECT_FALSE(cs.TryEnter());  // held, and others wait
  cs.Leave();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();

  // Many increments from several threads: none lost.
  int64_t counter = 0;
  threads.clear();
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 20000; ++k) {
        TFairLock lock(cs);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 60000);
}
