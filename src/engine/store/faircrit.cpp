#include "engine/store/faircrit.h"

#include <thread>

void TFairCriticalSection::Init(uint32_t execCounter, uint32_t enterCounter) {
  ExecCounter.store(execCounter, std::memory_order_relaxed);
  EnterCounter.store(enterCounter, std::memory_order_release);
}

void TFairCriticalSection::Enter() {
  const uint32_t ticket = EnterCounter.fetch_add(1, std::memory_order_relaxed);
  // A holder keeps the lock for well under a microsecond; spinning that long is cheaper
  // than giving the processor away, but a holder that was preempted must get it back.
  for (int spins = 0; ExecCounter.load(std::memory_order_acquire) != ticket + 1; ++spins) {
    if (spins >= 64) {
      std::this_thread::yield();
    } else {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
}

bool TFairCriticalSection::TryEnter() {
  uint32_t exec = ExecCounter.load(std::memory_order_acquire);
  uint32_t expected = exec - 1;
  return EnterCounter.compare_exchange_strong(expected, exec, std::memory_order_acquire,
                                              std::memory_order_relaxed);
}
