// How many processors this process may run on (its affinity mask, which containers and
// taskset narrow), at least 1.
#pragma once

#include <cstdint>

int UsableProcessorCount();

// How many times the calling thread has given up its processor to wait (for a read from
// the device, a lock, a sleep) since it started. Comparing two readings tells whether
// the work in between waited at all; being preempted by another thread does not count.
uint64_t ThreadWaitCount();
