/*
 * Builds the background work for a CSV export. The work loads a results tree of its own from the
 * scan stores, using the request's sort and file grouping. It maps each selected record to its
 * node in that tree and sums the entries below these starting points as the progress total. A
 * counting view wraps the tree, so that the export's walk advances the progress and checks for
 * cancellation as it goes. The exporter then writes from the starting points, or from every
 * top-level source when nothing was selected.
 */
#include "app/csv_export_job.h"

#include "export/csv_export.h"

namespace {

// The tree as the export sees it, counting the entries it walks for the progress and
// stopping the walk when the task is cancelled.
class TCountingView final : public TExportView {
 public:
  TCountingView(TResultTree& tree, TBackgroundTask& task, uint64_t total)
      : FTree(tree), FTask(task), FTotal(total) {}
  uint32_t ChildCount(TNodeId n) override { return FTree.ChildCount(n); }
  TNodeId Child(TNodeId n, uint32_t row) override {
    // Only every 4096th child lookup (FWalked at 4096, 8192, ...) checks for cancellation and
    // reports, which keeps the cost low on large trees; ThrowIfCancelled comes before Report.
    if ((++FWalked & 4095) == 0) {
      FTask.ThrowIfCancelled();
      FTask.Report(FWalked, FTotal);
    }
    return FTree.Child(n, row);
  }
  TNodeId Parent(TNodeId n) const override { return FTree.Parent(n); }
  const TreeNodeData& Data(TNodeId n) const override { return FTree.Data(n); }
  const TNTFS_FILES* StoreOf(TNodeId n) const override { return FTree.StoreOf(n); }

 private:
  TResultTree& FTree;
  TBackgroundTask& FTask;
  uint64_t FTotal;
  uint64_t FWalked = 0;
};

// Entries at and below a record: what walking it costs.
uint64_t EntriesBelow(const TMFT_RECORD* r) {
  // A folder costs itself plus the files and folders counted below it, so one with 10 files and 2
  // folders below counts 13; a file or a null record counts 1.
  return r && r->IsFolder() ? 1 + r->SubFoldersNumFiles() + r->SubFoldersNumDirs() : 1;
}

}  // namespace

TBackgroundTask::TWork CsvExportJob(const TScanResults& results, TCsvExportRequest request,
                                    std::vector<std::string>& written) {
  // results and written are captured by reference, so both must outlive the task; the request is
  // moved in, so the work holds its own copy.
  return [&results, request = std::move(request), &written](TBackgroundTask& task) {
    TResultTree tree;
    tree.FileNodesEnabled = request.FileNodesEnabled;
    tree.FileNodeMinGroupSize = request.FileNodeMinGroupSize;
    tree.SetSort(request.Sort);
    tree.LoadTree(results.m);

    std::vector<TNodeId> starts;
    uint64_t total = 0;
    for (const TCsvExportRequest::TSelected& s : request.Selection) {
      const TNodeId n = tree.FindNodeOfRecord(s.Store, s.Record);
      if (n == kNoNode) continue;  // gone from the view since it was selected
      starts.push_back(n);
      total += EntriesBelow(s.Record);
    }
    // With no selection and no file view, every top-level entry adds to the total; a file view
    // with no rows adds nothing and total stays 0. A selection whose records have all vanished
    // fails instead of writing an empty export.
    if (request.Selection.empty() && !request.FileView)
      for (uint32_t i = 0; i < tree.TopLevelCount(); ++i)
        total += EntriesBelow(tree.Data(tree.Child(kInvisibleRoot, i)).Record);
    else if (starts.empty() && !request.Selection.empty())
      throw std::runtime_error("the selected entries are no longer shown");

    TCountingView view(tree, task, total);
    TCsvExportOptions options = request.Options;
    // Percentages are taken of the allocated size when the shown tree is sorted by its allocated
    // column.
    options.PercentOfAllocated = request.Sort.Column == tcAllocated;
    TCsvExport exporter(view, options);
    exporter.SetDiskSizes(results.m, results.ds);
    if (request.FileView && starts.empty()) {
      exporter.WriteFile(request.FileName, {});  // an empty list: the header alone
      written = {request.FileName};
    } else {
      written = RunCsvExport(exporter, view, starts, request.FileName);
    }
    // This last report of total against total ends the progress at full, even when the walk's
    // count differs from the estimate or stopped between two reports.
    task.Report(total, total);
  };
}
