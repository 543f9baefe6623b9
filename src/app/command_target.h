// What the plain argument of the command line asks to scan, decided before any scan:
// a mounted drive or a folder, an NTFS image or block device, a .MFT dump or an exported
// CSV/TSV file.
#pragma once

#include <string>

#include "app/source_kind.h"
#include "app/source_list.h"

enum class TTargetKind {
  None,        // no target, or one that names nothing that can be scanned
  Folder,      // an existing folder: a drive's mount point or any other folder
  NtfsVolume,  // an NTFS image file or a block device, read directly
  MftFile,     // a file ending in .mft (any letter case)
  CsvFile,     // a file ending in .csv or .tsv
};

struct TCommandTarget {
  TTargetKind Kind = TTargetKind::None;
  std::string Path;        // absolute, without a trailing slash (except "/")
  TSourceKind ScanKind = DT_FOLDER;
  int SourceIndex = -1;    // the source-list item to select, -1 when there is none
};

// Resolves `target` against the file system and the source list: a folder that is a
// drive's mount point selects that drive (an NTFS drive is then read through its
// Master File Table), any other folder selects Select Folder; dump and CSV files select
// their entries. Files are recognised by their extension first; a file without one of
// those extensions, or a block device, counts as an NTFS volume when it starts with an
// NTFS boot sector; so does a block device this process may not open (the scan then
// says why it cannot be read).
TCommandTarget ResolveCommandTarget(const std::string& target, const TSourceList& sources);
