// csv_tree_bench N...: writes an export-format CSV of N synthetic entries (a folder tree
// of fan-out 4 with files spread over it, names of ~20 characters, depth-first order,
// dates over four years) to a temporary file, then times and prints:
//   - the CSV import (rows per second, peak memory per record),
//   - the results tree on that store: LoadTree, making every node, a re-sort by size,
//     and the tree's memory per node.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_measure.h"
#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "tree/result_tree.h"

namespace {

// Name picks a stem by i % 10, so this list must keep ten entries; one stem is not ASCII, so some
// names carry multi-byte UTF-8.
const char* const kStems[] = {"report", "IMG_", "invoice", "notes", "backup",
                              "Setup", "readme", "photo", "kernel", "résumé"};
// Indexed by i % 7 in Name; the empty seventh entry is the one Name marks with a trailing '.'.
const char* const kExts[] = {".txt", ".jpg", ".pdf", ".dat", ".log", ".mp4", ""};

std::string Name(uint64_t i, bool folder) {
  std::string n = kStems[i % 10];
  // The multiply scatters the digits so neighbouring records get unlike names: i = 1 gives
  // 2654435761 % 100000000 = 54435761.
  n += "_" + std::to_string(i * 2654435761u % 100000000u);
  n += folder ? "_folder" : std::string("_v2") + kExts[i % 7];
  if (!folder && i % 7 == 6) n += '.';  // no extension: the export's "." mark
  return n;
}

std::string Date(uint64_t i) {
  char buf[32];
  // day runs over 0..1460, four years of days; year = 2020 + day / 365, and day % 28 keeps every
  // day of the month valid. For i = 1, day = 614, giving 2021/03/27 01:07:13.
  const unsigned day = static_cast<unsigned>(i * 7919 % 1461);
  std::snprintf(buf, sizeof buf, "%04u/%02u/%02u %02u:%02u:%02u", 2020 + day / 365, 1 + day % 12,
                1 + day % 28, static_cast<unsigned>(i % 24), static_cast<unsigned>(i * 7 % 60),
                static_cast<unsigned>(i * 13 % 60));
  return buf;
}

// Writes the export of a synthetic tree; returns the number of rows.
uint64_t WriteCsv(const std::string& path, uint64_t n) {
  // subfolders[f] holds the indices of folder f's children, with folder 0 as the root; files[f]
  // runs in step, one entry per folder.
  std::vector<std::vector<uint32_t>> subfolders(1);
  std::vector<std::vector<uint64_t>> files(1);
  // Levels are built breadth first, four children per folder of the last level, up to nine levels.
  // The cap is checked per parent, so it can overshoot by three: n = 1000 stops at 101 folders.
  // Below n = 10 only the root exists.
  for (size_t level = 0, begin = 0; level < 9; ++level) {
    const size_t end = subfolders.size();
    for (size_t f = begin; f < end && subfolders.size() < n / 10; ++f)
      for (int k = 0; k < 4; ++k) {
        subfolders[f].push_back(static_cast<uint32_t>(subfolders.size()));
        subfolders.emplace_back();
        files.emplace_back();
      }
    begin = end;
  }
  const size_t folders = subfolders.size();
  // Each folder and each file is one row, so there are n rows whenever n is at least the folder
  // count.
  for (uint64_t i = folders; i < n; ++i) files[(i * 40503) % folders].push_back(i);

  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  // A UTF-8 byte-order mark, then the header, with CRLF line ends as on every row.
  std::fputs("\xEF\xBB\xBFname,size,alloc,modified,attributes,files,folders\r\n", out);
  uint64_t rows = 0;
  std::string line;
  // Depth first: a folder's row, its files, then its subfolders.
  std::vector<std::pair<uint32_t, std::string>> stack{{0, "/bench/root"}};
  while (!stack.empty()) {
    // It is moved out before pop_back, which destroys the stack element.
    auto [f, folderPath] = std::move(stack.back());
    stack.pop_back();
    // Folder rows end in '/', with zero sizes and attribute 16; file rows carry 32.
    line.assign("\"").append(folderPath).append("/\",0,0,").append(Date(f)).append(",16,0,0\r\n");
    std::fputs(line.c_str(), out);
    ++rows;
    for (uint64_t i : files[f]) {
      const uint64_t size = i * 7919 % 1000000;
      line.assign("\"").append(folderPath).append("/").append(Name(i, false)).append("\",");
      line.append(std::to_string(size)).append(",");
      // The allocated size rounds up to whole 4096-byte units: 5000 gives 8192, and 0 stays 0.
      line.append(std::to_string((size + 4095) / 4096 * 4096)).append(",").append(Date(i));
      line.append(",32,0,0\r\n");
      std::fputs(line.c_str(), out);
      ++rows;
    }
    // Children are pushed in reverse, so the lowest index is popped and written first.
    for (auto it = subfolders[f].rbegin(); it != subfolders[f].rend(); ++it)
      stack.emplace_back(*it, folderPath + "/" + Name(*it, true));
  }
  // Buffered write errors may only show at fclose; a failure returns 0, which Run treats as not
  // written.
  return std::fclose(out) == 0 ? rows : 0;
}

void Run(uint64_t n) {
  // The process id keeps concurrent runs from sharing a file.
  const std::string path = "/tmp/qv-csv-bench-" + std::to_string(getpid()) + ".csv";
  const uint64_t rows = WriteCsv(path, n);
  if (rows == 0) {
    std::fprintf(stderr, "csv_tree_bench: cannot write %s\n", path.c_str());
    return;
  }

  const long rssBefore = PeakRssKb();
  auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  TNTFS_FILES_ARRAY m;
  m.push_back(TNTFS_FILES::CreateCsv(NameFromBytes(path)));
  TNTFS_FILES& store = *m.front();
  store.ProcessMFTRecords();
  const double importSeconds = Seconds(t0);
  const double importCpu = CpuSeconds() - cpu0;
  // The file is removed before the error check, so it goes on either path.
  std::remove(path.c_str());
  if (store.WasError) {
    std::fprintf(stderr, "csv_tree_bench: %s\n", store.ErrorMEssage.c_str());
    return;
  }
  // Peak memory never falls, so this is the import's growth over earlier sizes' peak.
  const long importRss = PeakRssKb() - rssBefore;
  store.CalculateDirSizes(true, store.WasCSVFile, store.CSVHasFilesFlag, false, false);
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(store.MFTRoot, index);

  const long rssTree = PeakRssKb();
  TResultTree tree;
  t0 = std::chrono::steady_clock::now();
  // The sort is set before LoadTree; the later SetSort(0) re-sorts the nodes already made.
  tree.SetSort(TreeSortForSortBy(1));
  tree.LoadTree(m);
  const double loadSeconds = Seconds(t0);
  double cpu = CpuSeconds();
  tree.MakeAllChildren();
  const double makeCpu = CpuSeconds() - cpu;
  cpu = CpuSeconds();
  tree.SetSort(TreeSortForSortBy(0));
  const double resortCpu = CpuSeconds() - cpu;
  // This can read 0 when the tree fits under a peak reached before.
  const long treeRss = PeakRssKb() - rssTree;

  std::printf(
      "rows=%llu import_wall_s=%.3f import_cpu_s=%.3f import_rows_per_cpu_s=%.0f "
      "import_bytes_per_record=%.1f load_tree_s=%.4f make_all_nodes_cpu_s=%.3f nodes=%zu "
      "resort_by_name_cpu_s=%.3f tree_bytes_per_node=%.1f\n",
      static_cast<unsigned long long>(rows), importSeconds, importCpu, rows / importCpu,
      importRss * 1024.0 / static_cast<double>(rows), loadSeconds, makeCpu, tree.NodeCount(),
      resortCpu, treeRss * 1024.0 / static_cast<double>(tree.NodeCount()));
  // The flush puts each size's line out before the next, longer run starts.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  return RunForEachSize(argc, argv, "csv_tree_bench N [N...]   e.g. csv_tree_bench 1000000", Run);
}
