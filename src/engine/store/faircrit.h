// `TFairCriticalSection`: a ticket lock. Threads are served strictly in the order they
// arrived, so a worker appending entries at a high rate cannot starve the others.
// Held only for a handful of list appends at a time, so waiters spin briefly and then
// yield the processor instead of sleeping in the kernel.
#pragma once

#include <atomic>
#include <cstdint>

class TFairCriticalSection {
 public:
  TFairCriticalSection() { Init(); }
  TFairCriticalSection(const TFairCriticalSection&) = delete;
  TFairCriticalSection& operator=(const TFairCriticalSection&) = delete;

  // Sets the counters to the unlocked state; only while nobody holds or waits.
  void Init(uint32_t execCounter = 1, uint32_t enterCounter = 0);
  void Enter();
  void Leave() { ExecCounter.fetch_add(1, std::memory_order_release); }
  // Takes the lock only when nobody holds it or waits for it.
  bool TryEnter();

  // The next ticket to be served is ExecCounter - 1; the next one handed out is
  // EnterCounter. Unsigned, so that wrapping around after 2^32 entries is harmless.
  std::atomic<uint32_t> ExecCounter;
  std::atomic<uint32_t> EnterCounter;
};

// Holds a TFairCriticalSection for one scope.
class TFairLock {
 public:
  explicit TFairLock(TFairCriticalSection& cs) : FCs(cs) { FCs.Enter(); }
  ~TFairLock() { FCs.Leave(); }
  TFairLock(const TFairLock&) = delete;
  TFairLock& operator=(const TFairLock&) = delete;

 private:
  TFairCriticalSection& FCs;
};
