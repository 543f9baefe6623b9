// The lines of the CSV/TSV export: the header and one line per file or folder, as UTF-8
// bytes ending in CR LF. The same format is read back as a scan source
// (engine/csv_import.h), so everything a reader relies on is decided here and in
// engine/csv_format.h:
//
// - The path comes first, quoted; a folder's path ends with its store's delimiter, a
//   file whose name has no dot of its own gets a "." (CSVNeedsDotSuffix). A `"` inside a
//   quoted field is doubled; names may also hold the separator and line breaks, which
//   the quotes keep inside the field.
// - Numbers are plain decimal, the percentage has "." as decimal point whatever the
//   locale; an allocated size with a leading "0" marks a further hard-link name.
// - Times are yyyy/mm/dd HH:nn:ss with the locale's date and time separators, local
//   time by the zone rules of each date unless UTC times are asked for.
// - Optional column groups follow in a fixed order; the four capacity fields appear only
//   on the root row of a source (other rows are shorter), 0 where the figures are not
//   known, so that the root row always has as many fields as the header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/mft_record.h"
#include "platform/locale_settings.h"
#include "platform/zone_offsets.h"

struct TCsvExportOptions {
  bool ExportFiles = true;             // rows for files
  bool ExportFolders = true;           // rows for folders
  bool ExportMftRecNo = false;         // MFTRECNO, MFTPARENTRECNO
  bool ExportAllDates = false;         // LASTACCESSDATE, CREATEDDATE
  bool ExportAllSizes = false;         // FOLDERSIZE, FOLDERALLOCATED: the folder's own totals
  bool ExportSplitFileName = false;    // ROOT, FOLDERNAME, FILENAME, FILEEXT
  bool ExportPercentOfParent = false;  // PERCENTOFPARENT
  bool ExportDriveCapacity = true;     // DRIVECAPACITY, FREESPACE, USEDSPACE, RESERVEDSPACE
  int ExportMaxDepth = 0;              // deepest level below each start (start = 0); 0: all
  int64_t ExportLimit = 0;             // rows of the whole run; 0: no limit
  bool ExportUTCTime = false;          // stored UTC times, unconverted
  int TreeDecimals = 1;                // decimals of the percentage
  // The tree is sorted by its Allocated column: the percentage compares allocated sizes.
  bool PercentOfAllocated = false;
};

// What one row is made of.
struct TCsvRowSource {
  const TMFT_RECORD* Record = nullptr;
  // The parent folder's record for the percentage; nil for a source's root (100).
  const TMFT_RECORD* ParentRecord = nullptr;
  std::string_view Path;  // the full path as UTF-8 bytes, without the row's suffix
  std::string_view Root;  // the path of the source's root (split names of Linux paths)
  char Delimiter = '/';   // the store's path delimiter
  bool SourceRoot = false;                  // the row of a source's root: capacity fields
  const TDiskSizeInfo* Capacity = nullptr;  // the source's figures; nil when not known
};

class TCsvRowFormat {
 public:
  TCsvRowFormat(const TCsvExportOptions& options, char separator,
                const TFormatSettings& fs = UserFormatSettings());

  char Separator() const { return FSeparator; }
  // The header line, CR LF included.
  void AppendHeader(std::string& line) const;
  // The line of one row, CR LF included.
  void AppendRow(std::string& line, const TCsvRowSource& row);

 private:
  void AppendDate(std::string& line, TDateTime utc);
  void AppendSplitName(std::string& line, const TCsvRowSource& row, bool hasSuffix) const;

  TCsvExportOptions FOptions;
  char FSeparator;
  char FDateSeparator, FTimeSeparator;
  TZoneOffsets FZone;
};

// Appends `text` enclosed in double quotes, doubling every quote inside it.
void AppendQuoted(std::string& line, std::string_view text);
