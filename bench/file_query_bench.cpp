// file_query_bench [N]: the file view's queries over N synthetic records (default
// 1,000,000) held as two stores of N/2, each with copy groups across the two stores:
// the largest-files list (first with the sort, then again), searches by extension and by
// regular expression, duplicate detection in both modes, and the content check of the
// groups found among real files on disk (bytes read against the members' and all bytes).
// Times are processor time of the calling thread plus the sorting threads' (process
// processor time), and the clock.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_measure.h"
#include "synthetic_store.h"
#include "base/fold_table.h"
#include "base/name_codec.h"
#include "platform/local_time.h"
#include "query/duplicate_content.h"
#include "query/duplicates.h"
#include "query/filter_parse.h"
#include "query/largest_files.h"

namespace {

const char16_t* const kExts[] = {u".txt", u".jpg", u".pdf", u".dat", u".log", u".mp4", u".tmp"};

// A folder tree as filter_bench lays it out (fan-out 4, ten files per folder), numbered
// from `first` so names differ between the stores, plus `copies` files named copy_k.bin
// that the other store has too.
void Build(TNTFS_FILES& store, uint64_t n, uint64_t first, int copies) {
  uint64_t recno = FIRST_FREE_RECNO, counter = 0;
  const TDateTime now = NowUtc();
  auto add = [&](PMFT_RECORD parent, bool folder) {
    const uint64_t i = first + counter++;
    PMFT_RECORD r = AddSyntheticRecord(store, parent, folder, recno, SyntheticName(i, folder, kExts), (i * 7919) % 3000000);
    r->ModifiedDate = now - static_cast<double>(i % 1000) / 100.0;
    return r;
  };
  store.FFileList.reserve(n);
  std::vector<std::pair<PMFT_RECORD, int>> stack{{add(nullptr, true), 0}};
  store.MFTRoot = stack[0].first;
  while (!stack.empty() && counter < n) {
    auto [folder, level] = stack.back();
    stack.pop_back();
    for (int k = 0; k < 10 && counter < n; ++k) add(folder, false);
    if (level < 9)
      for (int k = 0; k < 4 && counter < n; ++k) stack.emplace_back(add(folder, true), level + 1);
  }
  for (int k = 0; k < copies; ++k) {
    const std::string name = "copy_" + std::to_string(k) + (k % 2 ? " (2).bin" : ".bin");
    PMFT_RECORD r = AddSyntheticRecord(store, store.MFTRoot, false, recno, NameFromBytes(name), 1000000 + k);
    r->ModifiedDate = now;
  }
  store.CalculateDirSizes(true, false, true, false, false);
}

struct TClock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  void Print(const char* what, const std::string& extra = {}) const {
    std::printf("%-44s %8.1f ms cpu %8.1f ms wall %s\n", what, (CpuSeconds() - cpu) * 1000, Seconds(wall) * 1000,
                extra.c_str());
  }
};

void Query(TNTFS_FILES_ARRAY& m, TStoreListOrder& order, const char* what, const char16_t* text, int64_t limit,
           TRecordCompare by = CompareByAllocated) {
  TFilters_AND filters;
  bool wholePath = false;
  std::u16string folded = text;
  FoldString(folded);
  ParseFilter(folded, filters, wholePath);
  TLargestFilesOptions options;
  options.Filters = &filters;
  options.WholePath = wholePath;
  options.Limit = limit;
  options.Order = by;
  TClock c;
  TLargestFilesQuery q(m, order, options);
  q.Run();
  c.Print(what, std::to_string(q.TotFilesNum) + " rows");
  FreeFilters(filters);
}

void Run(uint64_t n) {
  const int copies = 120;
  TNTFS_FILES_ARRAY m;
  for (int s = 0; s < 2; ++s) {
    m.push_back(std::make_unique<TNTFS_FILES>(s ? u"/b" : u"/a", true));
    Build(*m.back(), n / 2, s * n, copies);
  }
  int index = 0;
  for (auto& s : m) TNTFS_FILES::SetNameSortIndex(s->MFTRoot, index);
  std::printf("%llu entries in two stores, %d copy groups\n", static_cast<unsigned long long>(n), copies);
  TStoreListOrder order;
  Query(m, order, "largest files, 1,000 rows (sorting first)", u"", 1000);
  Query(m, order, "largest files, 1,000 rows again", u"", 1000);
  Query(m, order, "search *.jpg, 1,000 rows", u"*.jpg", 1000);
  Query(m, order, "search *.jpg, all rows", u"*.jpg", 0);
  Query(m, order, "regular expression /^img__[0-9]+3[0-9]_/, 1,000 rows", u"/^img__[0-9]+3[0-9]_/", 1000);
  Query(m, order, "regular expression /^img__[0-9]+3[0-9]_/, all rows", u"/^img__[0-9]+3[0-9]_/", 0);
  Query(m, order, "by name, 1,000 rows (sorting first)", u"", 1000, CompareByName);
  for (TDupMode mode : {DUP_NAME_SIZE, DUP_NAME_SIZE_DATE}) {
    TClock c;
    TDuplicateSearch search(m, order, mode);
    search.Run();
    int64_t groups = 0;
    for (auto& s : m)
      for (PMFT_RECORD r : s->FFileList)
        if (r && r->DupFiles() && r->DupFiles()->dupfiles.front() == r) ++groups;
    c.Print(mode == DUP_NAME_SIZE ? "duplicates by name, size" : "duplicates by name, size, date",
            std::to_string(groups) + " groups");
  }
  // The content check reads real files: the copy groups are made on disk under a
  // temporary folder, as stores rooted there.
  char tmpl[] = "/tmp/qv-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (const char* sub : {"/a", "/b"}) {
    const std::string folder = dir + sub;
    mkdir(folder.c_str(), 0755);
  }
  TNTFS_FILES_ARRAY disk;
  uint64_t total = 0;
  for (int s = 0; s < 2; ++s) {
    const std::string root = dir + (s ? "/b" : "/a");
    disk.push_back(std::make_unique<TNTFS_FILES>(NameFromBytes(root), true));
    TNTFS_FILES& store = *disk.back();
    uint64_t recno = FIRST_FREE_RECNO;
    store.MFTRoot = AddSyntheticRecord(store, nullptr, true, recno, NameFromBytes(root), 0);
    for (int k = 0; k < copies; ++k) {
      const uint64_t size = 256 * 1024 + static_cast<uint64_t>(k) * 4096;
      const std::string name = "copy_" + std::to_string(k) + ".bin";
      std::string data(size, static_cast<char>('a' + k % 26));
      if (k % 3 == 0 && s == 1) data.back() = '!';  // every third pair differs at its end
      FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
      if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::perror("write");
      if (f) std::fclose(f);
      AddSyntheticRecord(store, store.MFTRoot, false, recno, NameFromBytes(name), size);
      total += size;
    }
    store.CalculateDirSizes(true, false, true, false, false);
  }
  index = 0;
  for (auto& s : disk) TNTFS_FILES::SetNameSortIndex(s->MFTRoot, index);
  TStoreListOrder diskOrder;
  TDuplicateSearch(disk, diskOrder, DUP_NAME_SIZE).Run();
  uint64_t all = total;
  for (auto& s : m) all += s->MFTRoot->SubFoldersTotSize();
  TClock c;
  TContentCheck check;
  check.Start(disk);
  check.Wait();
  check.Apply();
  c.Print("content check of the copy groups",
          std::to_string(check.BytesRead() / 1000) + " kB read of " + std::to_string(check.MemberBytes() / 1000) +
              " kB in members, " + std::to_string(all / 1000000) + " MB in all");
  if (std::system(("rm -rf " + dir).c_str()) != 0) std::perror("rm");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Run(1000000);
    return 0;
  }
  return RunForEachSize(argc, argv, "file_query_bench [N...]", Run);
}
