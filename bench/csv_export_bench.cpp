// csv_export_bench [TREE] [OUTDIR]: walks TREE (default: the walk benchmark's tree,
// /work/bench-data/walk-1m, made by walk_bench.sh), exports it to OUTDIR/walk.csv
// (default $TMPDIR or /tmp; never inside TREE), reads that file back as a scan source,
// and prints rows per second for the export and for the import, on one core (the
// thread's CPU time) and by the clock, plus the walk + export wall time for comparison
// with a scanner that writes its own export in one go. Checks that the import gives the
// totals the walk found.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "export/csv_export.h"
#include "export/export_view.h"
#include "tree/result_tree.h"

namespace {

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tree = argc > 1 ? argv[1] : "/work/bench-data/walk-1m";
  const char* tmp = std::getenv("TMPDIR");
  const std::string outDir = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
  if (!std::filesystem::is_directory(tree)) {
    std::fprintf(stderr, "csv_export_bench: %s is not a folder (make it with bench/walk_bench.sh)\n", tree.c_str());
    return 1;
  }
  const std::string csv = outDir + "/qv-export-bench-" + std::to_string(::getpid()) + ".csv";

  const double scanStart = Now();
  TNTFS_FILES_ARRAY m;
  m.push_back(TNTFS_FILES::CreateSlow(NameFromBytes(tree)));
  m[0]->ProcessMFTRecords();
  m[0]->CalculateDirSizes(true, false, false, false, false);
  const double scanSeconds = Now() - scanStart;
  const PMFT_RECORD root = m[0]->MFTRoot;
  std::printf("walk: %zu entries in %.2f s\n", m[0]->FFileList.size(), scanSeconds);

  TResultTree results;
  results.LoadTree(m);
  results.SetSort(TreeSortForSortBy(1));
  const double treeStart = Now();
  results.MakeAllChildren();
  std::printf("tree: %zu nodes made and sorted in %.2f s\n", results.NodeCount(), Now() - treeStart);

  TTreeExportView view(results);
  TCsvExportOptions options;
  options.ExportDriveCapacity = false;
  TCsvExport exporter(view, options);
  double wall = Now(), cpu = ThreadCpu();
  RunCsvExport(exporter, view, {}, csv);
  wall = Now() - wall;
  cpu = ThreadCpu() - cpu;
  const auto bytes = std::filesystem::file_size(csv);
  std::printf("export: %lld rows, %.1f MB in %.3f s (CPU %.3f s): %.0f rows/s wall, %.0f rows/s per core\n",
              static_cast<long long>(exporter.RowsWritten()), bytes / 1e6, wall, cpu,
              exporter.RowsWritten() / wall, exporter.RowsWritten() / cpu);
  std::printf("walk + export: %.2f s wall\n", scanSeconds + wall);

  auto again = TNTFS_FILES::CreateCsv(NameFromBytes(csv));
  wall = Now(), cpu = ThreadCpu();
  again->ProcessMFTRecords();
  wall = Now() - wall;
  cpu = ThreadCpu() - cpu;
  const size_t rows = again->FFileList.size();
  std::printf("import: %zu rows in %.3f s (CPU %.3f s): %.0f rows/s wall, %.0f rows/s per core\n", rows, wall, cpu,
              rows / wall, rows / cpu);
  again->CalculateDirSizes(true, again->WasCSVFile, again->CSVHasFilesFlag, false, false);
  std::filesystem::remove(csv);

  const PMFT_RECORD back = again->MFTRoot;
  const bool same = back && !again->WasError && back->SubFoldersTotSize() == root->SubFoldersTotSize() &&
                    back->SubFoldersTotSizeAlloc() == root->SubFoldersTotSizeAlloc() &&
                    back->SubFoldersNumFiles() == root->SubFoldersNumFiles() &&
                    back->SubFoldersNumDirs() == root->SubFoldersNumDirs();
  std::printf("round trip: %s (size %llu, allocated %llu, %d files, %d folders)\n", same ? "same totals" : "DIFFERENT",
              static_cast<unsigned long long>(root->SubFoldersTotSize()),
              static_cast<unsigned long long>(root->SubFoldersTotSizeAlloc()), root->SubFoldersNumFiles(),
              root->SubFoldersNumDirs());
  return same ? 0 : 1;
}
