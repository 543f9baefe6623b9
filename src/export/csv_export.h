// The CSV/TSV export of the tree view (or the file view): one row per file or folder,
// walked in the view's order, into one file per source or, when nodes are selected,
// one file with the selection. The window's export action and the command line use the
// same run; the command line adds its filters (headless_exports.h).
//
// A run: the selection list (ExportSelectionList) → RunCsvExport, which writes each
// file through TCsvExport::WriteFile. The row limit counts over the whole run. Any
// failure to create or write a file throws, naming the file and the system's reason;
// the file is then not left behind half-written (platform/output_file.h).
//
// Main thread only, like the views it reads.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/csv_row_format.h"
#include "export/export_view.h"
#include "query/filter_match.h"
#include "query/filter_types.h"

class TOutputFile;

class TCsvExport {
 public:
  TCsvExport(TExportView& view, const TCsvExportOptions& options,
             const TFormatSettings& fs = UserFormatSettings());
  ~TCsvExport();
  TCsvExport(const TCsvExport&) = delete;
  TCsvExport& operator=(const TCsvExport&) = delete;

  // Rows must pass `include` (blank: everything) and must not match `exclude`; a folder
  // that does not pass is still walked into. The command line's filters.
  void SetFilters(std::u16string_view include, std::u16string_view exclude, bool fullPath);
  // The capacity figures of each store: ds[i] belongs to m[i].
  void SetDiskSizes(const TNTFS_FILES_ARRAY& m, const std::vector<TDiskSizeInfo>& ds);

  // Writes one file: the header, then for each start node in order its subtree (a folder
  // with everything below it, down to the maximum depth; a file as one row; a file-group
  // node as its files). The separator is a tab for a ".tsv" name, else a comma.
  void WriteFile(const std::string& fileName, const std::vector<TNodeId>& starts);

  int64_t RowsWritten() const { return FRows; }

 private:
  struct TFrame {
    TNodeId Node;
    uint32_t Next, Count;
    int Depth;
    const TMFT_RECORD* Folder;  // the folder whose children are walked
    size_t PathStart, PathEnd;  // FPath[PathStart, PathEnd): its path and a delimiter
  };
  struct TStoreInfo {
    std::string Root;  // path of the store's root record
    const TDiskSizeInfo* Capacity = nullptr;
  };

  void WriteSubtree(TNodeId start);
  // Writes the rows of node n (a file-group node: of its files).
  void WriteRowsOf(TNodeId n, const TFrame* parent);
  void WriteRow(TNodeId n);
  // The row's path (without suffix) into FRowPath.
  void BuildPath(const TMFT_RECORD* r, const TFrame* parent);
  bool Passes(const TMFT_RECORD* r);
  bool LimitReached() const { return FOptions.ExportLimit > 0 && FRows >= FOptions.ExportLimit; }
  const TStoreInfo& InfoOf(const TNTFS_FILES* store);

  TExportView& FView;
  TCsvExportOptions FOptions;
  const TFormatSettings& FFormat;
  TFilters_AND FInclude, FExclude;
  bool FFiltering = false;
  bool FWholePath = true;
  std::unordered_map<const TNTFS_FILES*, const TDiskSizeInfo*> FDiskSizes;
  std::unordered_map<const TNTFS_FILES*, TStoreInfo> FStores;

  // State of the file being written.
  TCsvRowFormat* FFormatter = nullptr;
  TOutputFile* FFile = nullptr;
  const TNTFS_FILES* FStore = nullptr;
  const TStoreInfo* FStoreInfo = nullptr;
  char FDelimiter = '/';
  TParentPathCache FPathCache;
  std::vector<TFrame> FStack;
  std::string FPath, FRowPath, FLine;
  int64_t FRows = 0;
};

// The selection list: the selected nodes in selection order, leaving out records marked
// deleted and nodes below another selected node; a file-group node stands for its files.
std::vector<TNodeId> ExportSelectionList(TExportView& view, const std::vector<TNodeId>& selected);

// The k-th file of a run: k = 0 is `fileName` itself, then "<name>_1<ext>", ... in the
// same folder.
std::string NumberedExportName(const std::string& fileName, size_t k);

// The whole run: with a selection, one file holding it; otherwise one file per top-level
// node (`filePerTopLevelNode`, the tree view: one per source) or one file with all of
// them (the file view). Returns the files written, in order; a view without any node
// still gets a file with the header. Throws at the first file that cannot be written.
std::vector<std::string> RunCsvExport(TCsvExport& exporter, TExportView& view,
                                      const std::vector<TNodeId>& selection, const std::string& fileName,
                                      bool filePerTopLevelNode = true);

// The name the export dialog proposes: "Quorvel_" + yyyymmddhhnnss + extension in
// `folder` (export_folder and export_extension).
std::string DefaultExportFileName(const std::string& folder, const std::string& extension, const std::tm& now);
