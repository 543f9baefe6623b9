// The options of the command line as process-wide start-up settings, each read by the
// rule of its row in the option table (command_options.h: some flags are on only for
// exactly "1", others on unless exactly "0"), and the decisions taken from them before
// any window exists. The defaults below are the table's "absent" values.
#pragma once

#include <cstdint>
#include <string>

#include "app/clparameters.h"

struct TStartupSettings {
  bool Debug = false;                 // debug: write the debug log
  std::string Export;                 // export: CSV file of the tree and files (all file
                                      // names: a leading ~/ is the home folder)
  std::string ExportFileTypes;        // exportfiletypes: CSV file of the file types
  std::u16string Filter;              // filter: with '' → ' and ' → ", OR-bars compacted
  std::u16string FilterExclude;       // filterexclude: the same
  bool FilterFullPath = true;         // filterfullpath: on unless "0"
  bool FilterFullPathGiven = false;
  bool ExportFolders = true;          // exportfolders: on unless "0"
  bool ExportFiles = true;            // exportfiles: on unless "0"
  int SortBy = 0;                     // sortby (see TreeSortOrder)
  bool SortByGiven = false;
  int SortByFileTypes = 1;            // sortbyfiletypes (see FileTypeSortOrder)
  bool SortByFileTypesGiven = false;
  bool ExportMftRecNo = false;        // exportmftrecno: a number other than 0
  bool ExportAllDates = false;        // exportalldates: the same rule
  bool ExportAllSizes = false;        // exportallsizes: the same rule
  bool ExportSplitFileName = false;   // exportsplitfilename: the same rule
  bool ExportDriveCapacity = true;    // exportdrivecapacity: the same rule, absent = "1"
  bool ExportPercentOfParent = false; // exportpercentofparent: on unless "0"
  int ExportMaxDepth = 0;             // exportmaxdepth: 0 = unlimited
  int ExportLimit = 0;                // exportlimit: 0 = no limit
  bool ExportUTCTime = false;         // exportUTCTime: a number other than 0
  std::string DumpMFTFile;            // dumpmftfile: dump the Master File Table instead of scanning
  std::string TreemapImageFile;       // treemapimagefile: PNG of the treemap
  int TreemapImageWidth = 1920;
  int TreemapImageHeight = 1080;
  bool TreemapImageGray = false;      // the treemapimage… flags: on only for "1"
  bool TreemapImageFreeSpace = false;
  bool TreemapImageShowAllocated = false;
  bool Admin = false;                 // admin: read NTFS drives with raised rights
  std::string ConfigFolder;           // configfolder: folder of the configuration file, ~/ expanded
  bool RunningAs = false;             // runningas: started with raised rights already

  // A run that writes files and ends without showing the window.
  bool Headless() const {
    return !Export.empty() || !ExportFileTypes.empty() || !DumpMFTFile.empty() ||
           !TreemapImageFile.empty();
  }
};

TStartupSettings ReadStartupSettings(const TCommandLine& commandLine);

// Process-wide copy, fixed at start-up before the window exists.
void SetStartupSettings(const TStartupSettings& settings);
const TStartupSettings& StartupSettings();

// Orders the `sortby` and `sortbyfiletypes` values stand for.
enum class TTreeSortOrder { NameAscending, SizeDescending, AllocatedDescending, ModifiedDescending };
// 1 size, 2 allocated, 3 modified (all descending); anything else by name, ascending.
TTreeSortOrder TreeSortOrder(int sortBy);
