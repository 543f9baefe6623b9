// File-type statistics: per extension, the total size, allocated size and number of the
// visible files of the current result (all sources together). They feed the file-types
// view, the file-types export and the treemap colours (the twelve largest extensions get
// the twelve palette slots). The window owns one TFileTypeStats; a headless run uses one
// without any window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/ntfs_files.h"

struct TExtSizeEntry {
  uint64_t TotalSize = 0;   // sum of FileSize
  uint64_t TotalAlloc = 0;  // sum of AllocSize, leaving out further hard-link names
  int64_t FileCount = 0;
};

// One row of the file-types view, in the order of ExtSizes.
struct TFileTypeRow {
  std::u16string Extension;    // as in ExtSizes, at most 30 units
  std::u16string Description;  // the system's type name, filled by the view on demand
  uint64_t TotalSize = 0;
  uint64_t TotalAlloc = 0;
  int64_t FileCount = 0;
  float SizePercent = 0;   // of the sum of the top-level entries' sizes
  float AllocPercent = 0;  // of the sum of their allocated sizes
};

struct TExtSize {
  std::u16string Ext;  // lower case with its dot (".mp4"); empty: no extension, overflow
  TExtSizeEntry Entry;
};

// The command-line filters a headless run applies to the statistics.
struct THeadlessFileTypeFilter {
  std::u16string Include;
  std::u16string Exclude;
  bool FilterFullPath = true;  // only the parser's switch: matching always uses full paths
};

class TFileTypeStats {
 public:
  static constexpr size_t kMaxExtensionLength = 15;
  static constexpr size_t kMaxExtensions = 10000;

  // Rebuilds everything from every visible file of `m`. Percentages are relative to the
  // top-level entries (the stores' roots). `headless` adds the command-line filters.
  void BuildFileTypeStats(const TNTFS_FILES_ARRAY& m,
                          const THeadlessFileTypeFilter* headless = nullptr);
  void ClearFileTypeStats();

  std::vector<TExtSize> ExtSizes;  // largest TotalSize first
  std::vector<std::u16string> ExtSizesTop12;  // first twelve extensions, padded with "*"
  std::vector<TFileTypeRow> Rows;
};

// The statistics key of a file name: from the last dot, dot included, ASCII letters in
// lower case; empty without a dot or when longer than 15 units.
std::u16string ExtensionKey(std::u16string_view name);

// Orders of the file-types table, as `sortbyfiletypes` names them.
enum class TFileTypeSortOrder { ExtensionAscending, SizeDescending, AllocatedDescending };
// 1 size, 2 allocated (descending); anything else by file type, ascending.
TFileTypeSortOrder FileTypeSortOrder(int sortByFileTypes);

// Orders rows as the file-types table shows them: size or allocated size descending,
// else by the type's name (Description, folded), a row without one by its extension
// (byte order of the text). Equal totals keep their
// extensions in ascending order, so an export is reproducible.
void SortFileTypeRows(std::vector<TFileTypeRow>& rows, TFileTypeSortOrder order);
