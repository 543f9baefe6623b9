// What every benchmark measures with: elapsed time, processor time, peak memory, and
// the list of sizes a synthetic benchmark runs at.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline long PeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of the process, or of the calling thread: on a busy machine the wall
// clock also counts the time other processes had the core.
inline double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}
inline double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Runs `run(N)` for each size argument, in the order given. The peak memory only grows,
// so sizes are best given smallest first: each figure is then the growth over the last.
inline int RunForEachSize(int argc, char** argv, const char* usage, void (*run)(uint64_t)) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  for (int i = 1; i < argc; ++i) run(std::strtoull(argv[i], nullptr, 10));
  return 0;
}
