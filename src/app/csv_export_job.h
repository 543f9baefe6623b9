// The window's CSV export as background work. The export walks a results tree of its
// own, shaped like the one shown (same stores, order and file groups), so the view can
// be sorted, expanded and painted while the rows are written; the stores themselves are
// only read. The owner keeps the stores unchanged until the work has ended (no scan, no
// filter, no change from the folder monitor).
#pragma once

#include <string>
#include <vector>

#include "app/background_task.h"
#include "app/scan_results.h"
#include "export/csv_row_format.h"

struct TCsvExportRequest {
  TCsvExportOptions Options;
  std::string FileName;
  // The shown tree's order and grouping, which the rows follow.
  TTreeSort Sort;
  bool FileNodesEnabled = true;
  int FileNodeMinGroupSize = 4;
  // The selection list of the view (ExportSelectionList) as records with their stores,
  // in selection order; empty: every source, one file each. The file view hands in its
  // rows (FileView): they go into one file, which holds only the header when there are
  // none.
  struct TSelected {
    const TNTFS_FILES* Store;
    const TMFT_RECORD* Record;
  };
  std::vector<TSelected> Selection;
  bool FileView = false;
};

// The work of one export run over `results`. The names of the files written go to
// `written` (owned by the caller, read once the task has ended). Progress counts the
// entries walked against the entries below the starting points.
TBackgroundTask::TWork CsvExportJob(const TScanResults& results, TCsvExportRequest request,
                                    std::vector<std::string>& written);
