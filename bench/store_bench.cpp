// store_bench [--mft-entries] N...: builds a store of N synthetic records (names of ~20
// characters, a folder tree of fan-out 4 and depth 9 with files spread over it, average
// depth ~10) and prints the memory per record and the time of the folder totals and name
// order. --mft-entries makes the store an MFT read makes (entries with decoding state,
// folders also indexed by number) instead of a walk's.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/store/ntfs_files.h"
#include "bench_measure.h"
#include "synthetic_store.h"

namespace {

bool gMftEntries = false;

const char16_t* const kExts[] = {u".txt", u".jpg", u".pdf", u".dat", u".log", u".mp4", u".cpp"};

std::u16string MakeName(uint64_t i, bool folder) { return SyntheticName(i, folder, kExts); }

void Run(uint64_t n) {
  const long rssBefore = PeakRssKb();
  auto t0 = std::chrono::steady_clock::now();
  TNTFS_FILES store(u"/bench", !gMftEntries);
  store.FFileList.reserve(n);
  uint64_t recno = FIRST_FREE_RECNO;
  auto add = [&](PMFT_RECORD parent, bool folder, uint64_t i) {
    PMFT_RECORD r = AddSyntheticRecord(store, parent, folder, recno, MakeName(i, folder), (i * 7919) % 1000000);
    r->ModifiedDate = 45000 + static_cast<double>(i % 1000);
    return r;
  };
  std::vector<PMFT_RECORD> folders{add(nullptr, true, 0)};
  for (size_t level = 0, begin = 0; level < 9; ++level) {
    size_t end = folders.size();
    for (size_t f = begin; f < end && folders.size() < n / 10; ++f)
      for (int k = 0; k < 4; ++k) folders.push_back(add(folders[f], true, folders.size()));
    begin = end;
  }
  for (uint64_t i = folders.size(); i < n; ++i) add(folders[(i * 40503) % folders.size()], false, i);
  const double buildSeconds = Seconds(t0);

  t0 = std::chrono::steady_clock::now();
  store.CalculateDirSizes(true, false, false, false, false);
  const double totalsSeconds = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  store.CalculateDirSizes(true, false, false, false, false);
  const double rerunSeconds = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(store.FFileList.front(), index);
  const double sortSeconds = Seconds(t0);

  const long rss = PeakRssKb() - rssBefore;
  std::printf(
      "kind=%s records=%llu folders=%zu build_s=%.2f calculate_dir_sizes_s=%.3f rerun_s=%.3f "
      "set_name_sort_index_s=%.3f peak_rss_kb=%ld bytes_per_record=%.1f sizeof_record=%zu\n",
      gMftEntries ? "mft" : "walk", static_cast<unsigned long long>(n), folders.size(), buildSeconds, totalsSeconds, rerunSeconds,
      sortSeconds, rss, rss * 1024.0 / static_cast<double>(n),
      gMftEntries ? sizeof(TMftEntry) : sizeof(TMFT_RECORD));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--mft-entries") {
    gMftEntries = true;
    --argc;
    ++argv;
  }
  return RunForEachSize(argc, argv, "store_bench [--mft-entries] N [N...]   e.g. store_bench 1000000 10000000", Run);
}
