// Splitting a pass over many records between the processors.
//
// Used by the steps after a scan that read records independently (name order, orphan
// removal): each thread gets one consecutive range, so no two touch the same slot.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Below this many items a pass runs on the calling thread alone: starting a thread
// costs more than it saves.
inline constexpr size_t kParallelItems = 50000;

// How many threads a pass may use: the usable processors, at most 8.
unsigned ParallelThreads();

// Runs work(from, to) for each range [bounds[k], bounds[k + 1]): the first on the calling
// thread, each other on a thread of its own (on the calling thread when none can be
// started). Returns when all are done; when `work` threw in any range, the first such
// exception is thrown then, on the calling thread.
void RunRanges(const std::vector<size_t>& bounds, const std::function<void(size_t, size_t)>& work);

// The bounds of [0, n) cut into ParallelThreads() equal ranges, or one when n is small.
std::vector<size_t> SplitBounds(size_t n);

// RunRanges over SplitBounds(n).
void RunSplit(size_t n, const std::function<void(size_t, size_t)>& work);
