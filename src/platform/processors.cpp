/*
 * Counts the processors the process may use, and samples per-thread wait counters and clocks,
 * whose difference SleptBetween turns into sleep time.
 */
#include "platform/processors.h"

#include <algorithm>

#include <sched.h>
#include <time.h>
#include <sys/resource.h>
#include <unistd.h>

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask is tried first; the online count is the fallback, and 1 when that fails too.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

int64_t Nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace

TThreadWaits ThreadWaits() {
  TThreadWaits w;
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) == 0) {
    w.Voluntary = static_cast<uint64_t>(usage.ru_nvcsw);
    w.Preempted = static_cast<uint64_t>(usage.ru_nivcsw);
  }
  w.CpuNs = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
  w.ClockNs = Nanoseconds(CLOCK_MONOTONIC);
  return w;
}

int64_t SleptBetween(const TThreadWaits& before, const TThreadWaits& after) {
  if (after.Preempted != before.Preempted) return -1;
  if (after.Voluntary == before.Voluntary) return 0;
  // Wall time minus processor time: 5 ms on the clock with 2 ms on the processor gives 3 ms slept;
  // the result is never below 0.
  return std::max<int64_t>(0, (after.ClockNs - before.ClockNs) - (after.CpuNs - before.CpuNs));
}
