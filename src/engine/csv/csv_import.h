// Opening an exported CSV/TSV file as a scan source: every row becomes a record of the
// store, folders are linked by their paths, and folders that no row names (a files-only
// or depth-limited export) are made as placeholders, completed if their row comes later.
//
// The path delimiter is taken from the first row: a path starting with "/" is a Linux
// path, anything else a Windows path ("C:\...", "\\server\share\..."). Times are local
// times and go back to UTC by the zone rules of their own date. The text is untrusted:
// rows that do not parse, and paths with empty, "." or ".." components, NUL bytes or
// names over 255 code units, are dropped; nothing in it can crash the import.
//
// Runs on the store's scan thread, like every other scan.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/csv/csv_rows.h"
#include "engine/store/ntfs_files.h"
#include "platform/zone_offsets.h"

class TCsvImporter {
 public:
  explicit TCsvImporter(TNTFS_FILES& store);
  TCsvImporter(const TCsvImporter&) = delete;
  TCsvImporter& operator=(const TCsvImporter&) = delete;

  // Reads every row. False when a modified time is not a valid date (ErrorLine is its
  // line) or when the file yields no folder at all (ErrorLine 0). `totalBytes` is the
  // progress total.
  bool Run(TCsvRowReader& reader, uint64_t totalBytes);

  int64_t ErrorLine = 0;
  bool HasFiles = false;  // at least one file row was read

 private:
  struct TFolderKey {
    PMFT_RECORD Parent;
    std::u16string_view Name;  // points into the record's own name
    bool operator==(const TFolderKey&) const = default;
  };
  struct TFolderKeyHash {
    size_t operator()(const TFolderKey& k) const;
  };
  // One resolved component of the last parent path: where it ends, where the next
  // component starts, and its folder.
  struct TStep {
    size_t End, Next;
    PMFT_RECORD Folder;
  };
  enum class TRowResult { NotARow, Added, Dropped, BadDate };

  TRowResult AddRow(const TCsvRow& row);
  PMFT_RECORD ParentFor(std::string_view parentPath);
  PMFT_RECORD FolderNamed(PMFT_RECORD parent, std::string_view component);
  PMFT_RECORD NewRecord(PMFT_RECORD parent, const std::u16string& name, bool folder);
  void ReadCapacity(const TCsvRow& row);
  void CollapseRootChain();
  void Progress(uint64_t bytes, uint64_t total);

  TNTFS_FILES& FStore;
  char FDelimiter = 0;  // '/' or '\\' once the first row is seen
  uint64_t FNextRecNo = ROOT_RECNO;
  std::unordered_map<TFolderKey, PMFT_RECORD, TFolderKeyHash> FFolders;
  std::vector<uint32_t> FChildCount;  // by RecNo
  std::vector<uint8_t> FFolderRow;    // by RecNo: a row described the folder
  std::string FLastParent;
  std::vector<TStep> FSteps;
  std::vector<std::string> FCapacityHeader;
  bool FFirstRowDone = false;
  int64_t FFileRows = 0, FFolderRows = 0;
  TZoneOffsets FZone;
  std::u16string FName;  // scratch
};
