// How many processors this process may run on (its affinity mask, which containers and
// taskset narrow), at least 1.
#pragma once

#include <cstdint>

int UsableProcessorCount();

// What the calling thread has done so far: how often it gave up its processor to wait
// (for a read from the device, a lock) or was preempted, its processor time and the
// clock. Two readings tell how long the work in between slept.
struct TThreadWaits {
  uint64_t Voluntary = 0;
  uint64_t Preempted = 0;
  int64_t CpuNs = 0;
  int64_t ClockNs = 0;
};
TThreadWaits ThreadWaits();

// How long the thread slept between two readings, in nanoseconds: 0 when it never gave
// up its processor, -1 when it was also preempted (its time off the processor is then
// partly someone else's and says nothing).
int64_t SleptBetween(const TThreadWaits& before, const TThreadWaits& after);
