// filter_bench [N]: matches parsed filter expressions of several kinds over a store of N
// synthetic records (default 1,000,000; names of ~20 characters in a folder tree of
// fan-out 4 and depth up to 9, so full paths run to ~200 characters), then runs
// FilterResults and CalculateDirSizes on it. Prints records per second, on one thread
// unless stated: per_core_s counts the matching threads' CPU time, per_wall_s the clock.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "bench_measure.h"
#include "synthetic_store.h"
#include "platform/local_time.h"
#include "query/filter_match.h"
#include "query/filter_parse.h"
#include "query/filter_results.h"

namespace {

const char16_t* const kExts[] = {u".txt", u".jpg", u".pdf", u".dat", u".log", u".mp4", u".tmp"};

std::u16string MakeName(uint64_t i, bool folder) { return SyntheticName(i, folder, kExts); }

// The tree is laid out as a walk adds it: a folder, its files, then its subfolders (fan-out
// 4, depth 9, ten files per folder). Records of one folder are therefore neighbours, as
// in a real store.
void Build(TNTFS_FILES& store, uint64_t n) {
  uint64_t recno = FIRST_FREE_RECNO, counter = 0;
  const TDateTime now = NowUtc();
  auto add = [&](PMFT_RECORD parent, bool folder) {
    const uint64_t i = counter++;
    PMFT_RECORD r = AddSyntheticRecord(store, parent, folder, recno, MakeName(i, folder), (i * 7919) % 3000000);
    r->ModifiedDate = now - static_cast<double>(i % 1000) / 100.0;
    return r;
  };
  store.FFileList.reserve(n);
  const uint64_t filesPerFolder = 10;
  std::vector<std::pair<PMFT_RECORD, int>> stack{{add(nullptr, true), 0}};
  store.MFTRoot = stack[0].first;
  while (!stack.empty() && counter < n) {
    auto [folder, level] = stack.back();
    stack.pop_back();
    for (uint64_t k = 0; k < filesPerFolder && counter < n; ++k) add(folder, false);
    if (level < 9)
      for (int k = 0; k < 4 && counter < n; ++k) stack.emplace_back(add(folder, true), level + 1);
  }
  // Top up with files in the root if the tree ran out first.
  while (counter < n) add(store.MFTRoot, false);
  store.CalculateDirSizes(true, false, true, false, false);
}

size_t MatchRange(const TNTFS_FILES& store, const TFilters_AND& f, bool wholePath, size_t from,
                  size_t to) {
  // As FilterResults, the exports and the file-type statistics do: one pass with a cache
  // of the current folder's path.
  size_t hits = 0;
  TParentPathCache cache;
  for (size_t i = from; i < to; ++i) {
    TLazyFullPath path(store.FFileList[i], store.PathDelimiter(), &cache);
    if (MatchFilters(f, wholePath, true, path)) ++hits;
  }
  return hits;
}

void MatchBench(const TNTFS_FILES& store, const char* label, const char16_t* text, bool wholePath,
                int threads = 1) {
  TFilters_AND f;
  ParseFilter(text, f, wholePath);
  const size_t n = store.FFileList.size();
  MatchRange(store, f, wholePath, 0, std::min<size_t>(n, 10000));  // warm up
  auto t0 = std::chrono::steady_clock::now();
  std::vector<size_t> hits(static_cast<size_t>(threads));
  std::vector<double> cpu(static_cast<size_t>(threads));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      const double c0 = ThreadCpuSeconds();
      hits[static_cast<size_t>(t)] = MatchRange(store, f, wholePath, n * static_cast<size_t>(t) / threads,
                                                n * static_cast<size_t>(t + 1) / threads);
      cpu[static_cast<size_t>(t)] = ThreadCpuSeconds() - c0;
    });
  for (auto& th : pool) th.join();
  const double wall = Seconds(t0);
  size_t total = 0;
  double cpuTotal = 0;
  for (int t = 0; t < threads; ++t) total += hits[static_cast<size_t>(t)], cpuTotal += cpu[static_cast<size_t>(t)];
  std::printf("%-34s %-32s threads=%d whole_path=%d matched=%-7zu per_core_s=%-10.0f per_wall_s=%.0f\n",
              label, NameToBytes(text).c_str(), threads, wholePath ? 1 : 0, total,
              static_cast<double>(n) / cpuTotal, static_cast<double>(n) / wall);
  FreeFilters(f);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  auto t0 = std::chrono::steady_clock::now();
  TNTFS_FILES store(u"/bench", true);
  Build(store, n);
  std::printf("records=%zu build_s=%.2f\n", store.FFileList.size(), Seconds(t0));

  MatchBench(store, "extension pattern", u"*.log", false);
  MatchBench(store, "extension pattern (whole path)", u"*.log", true);
  MatchBench(store, "two groups with a size", u"*.log | *.tmp >1M", false);
  MatchBench(store, "regular expression, short", u"/\\.(log|tmp)$/", false);
  MatchBench(store, "regular expression, whole path", u"/backup_[0-9]+_folder.*\\.log$/", true);
  MatchBench(store, "regular expression, whole path", u"/backup_[0-9]+_folder.*\\.log$/", true, 2);
  MatchBench(store, "whole-path wildcard", u"*\\photo_*\\*.log", true);
  MatchBench(store, "whole-path text with delimiter", u"\\backup_", true);
  MatchBench(store, "text in names above (no path)", u"backup_1", true);
  MatchBench(store, "date", u">=TODAY-3", false);
  MatchBench(store, "date-time (local time per record)", u">NOW-2h", false);

  double c0 = ThreadCpuSeconds();
  FilterResults(store, u"*.log | *.tmp >1M", u"\\kernel_", true, false, false);
  const double filterSeconds = ThreadCpuSeconds() - c0;
  c0 = ThreadCpuSeconds();
  store.CalculateDirSizes(true, false, true, false, false);
  const double totalsSeconds = ThreadCpuSeconds() - c0;
  size_t visible = 0;
  for (PMFT_RECORD r : store.FFileList) visible += !r->Filtered;
  std::printf("FilterResults('*.log | *.tmp >1M', exclude '\\kernel_') visible=%zu per_core_s=%.0f\n",
              visible, static_cast<double>(n) / filterSeconds);
  std::printf("CalculateDirSizes after filtering per_core_s=%.0f\n", static_cast<double>(n) / totalsSeconds);
  std::printf("FilterResults + CalculateDirSizes per_core_s=%.0f\n",
              static_cast<double>(n) / (filterSeconds + totalsSeconds));
}
