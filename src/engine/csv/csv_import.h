// Opening an exported CSV/TSV file as a scan source: every row becomes a record of the
// store, folders are linked by their paths, and folders that no row names (a files-only
// or depth-limited export) are made as placeholders, completed if their row comes later.
//
// The path delimiter is taken from the first row: a path starting with "/" is a Linux
// path, anything else a Windows path ("C:\...", "\\server\share\..."). Times are local
// times and go back to UTC by the zone rules of their own date; the header line says
// which optional columns follow (the last-access and created times of an all-dates
// export, the drive's capacity on the root row).
//
// The text is untrusted, and nothing in it can crash the import. A row that would lose
// or change what it says fails the import with its line and the reason: a quote never
// closed, a row over the reader's limits, a number that is not one or is too large for
// a size, a time that is no valid date, a path given twice or longer than 32,767
// characters. Rows whose path could name another file than it says (empty, "." or ".."
// components, NUL bytes, names over 255 code units) are dropped.
//
// Runs on the store's scan thread, like every other scan.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/csv/csv_entry_index.h"
#include "engine/csv/csv_rows.h"
#include "engine/store/ntfs_files.h"
#include "platform/zone_offsets.h"

class TCsvImporter {
 public:
  explicit TCsvImporter(TNTFS_FILES& store);
  TCsvImporter(const TCsvImporter&) = delete;
  TCsvImporter& operator=(const TCsvImporter&) = delete;

  // Reads every row. False when a row fails (Error: "line 7: size is not a number") or
  // when the file yields no folder at all (Error: "line 0: " and what the file lacks).
  // `totalBytes` is the progress total.
  bool Run(TCsvRowReader& reader, uint64_t totalBytes);

  std::string Error;
  bool HasFiles = false;  // at least one file row was read

  // The longest path a row may give, in UTF-16 units: no file system has longer ones,
  // and it bounds the lines an export of the imported store writes.
  static constexpr size_t kMaxPathUnits = 32767;

 private:
  static constexpr size_t kNoColumn = static_cast<size_t>(-1);
  // One resolved component of the last parent path: where it ends, where the next
  // component starts, and its folder.
  struct TStep {
    size_t End, Next;
    PMFT_RECORD Folder;
  };
  // Failed: FFailure says why.
  enum class TRowResult { NotARow, Added, Dropped, Failed };
  // What a row says about its entry, read before anything is made of it.
  struct TRowValues {
    uint64_t Size = 0, Alloc = 0, Attrib = 0, Files = 0, Dirs = 0;
    bool AllocMarked = false;
    TDateTime Modified = 0, LastAccess = 0, Created = 0;
  };

  TRowResult AddRow(const TCsvRow& row);
  bool ReadFields(const TCsvRow& row, TRowValues& v, bool folder);
  PMFT_RECORD ParentFor(std::string_view parentPath);
  PMFT_RECORD FolderNamed(PMFT_RECORD parent, std::string_view component);
  PMFT_RECORD NewRecord(const TCsvEntryIndex::TKey& key, bool folder);
  void ReadHeader(const TCsvRow& row);
  void ReadCapacity(const TCsvRow& row);
  std::string WhyNoFolder() const;
  void CollapseRootChain();
  void Progress(uint64_t bytes, uint64_t total);

  TNTFS_FILES& FStore;
  char FDelimiter = 0;  // '/' or '\\' once the first row is seen
  uint64_t FNextRecNo = ROOT_RECNO;
  TCsvEntryIndex FEntries;
  size_t FFolders = 0;
  std::vector<uint32_t> FChildCount;  // by RecNo
  std::vector<uint8_t> FFolderRow;    // by RecNo: a row described the folder
  std::string FLastParent;
  std::vector<TStep> FSteps;
  // Optional columns, by the header's labels.
  size_t FLastAccessColumn = kNoColumn, FCreatedColumn = kNoColumn, FCapacityColumn = kNoColumn;
  bool FFirstRowDone = false;
  bool FSawText = false, FSawHeader = false;  // before any row: a non-blank line, a header
  int64_t FFileRows = 0, FFolderRows = 0, FDroppedRows = 0;
  std::string FFailure;  // why the current row failed
  TZoneOffsets FZone;
  std::u16string FName;  // scratch
};
