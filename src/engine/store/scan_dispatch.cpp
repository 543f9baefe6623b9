// ProcessMFTRecords: one entry point for every kind of source a store can be made for.
// Each kind's scan lives in its own file; this only picks it and does the common start
// and end.
#include "engine/store/ntfs_files.h"

void TNTFS_FILES::ProcessMFTRecords(const std::u16string& FilterInclude,
                                    const std::u16string& FilterExclude, bool FilterFullPath,
                                    bool foldersonlyflag, bool IncludeNTFSSpecialFiles) {
  (void)foldersonlyflag, (void)IncludeNTFSSpecialFiles;
  InitializeDirList();
  WasError = false;
  ErrorMEssage.clear();
  CSVHasFilesFlag = true;
  WasCSVFile = false;
  if (FMFTSource) {
    try {
      DoLoadFromMFTSource();
    } catch (const std::exception& e) {
      SetError(e.what());
    }
  } else if (FCsvImport) {
    WasCSVFile = true;
    try {
      std::string error;
      if (!ImportCSVFile(FSource, CSVHasFilesFlag, error)) SetError("Failed to import CSV file (" + error + ")");
    } catch (const std::exception& e) {
      SetError(e.what());
    }
  } else if (FSlowMode) {
    try {
      DoSlowMode(FilterInclude, FilterExclude, FilterFullPath);
    } catch (const std::exception& e) {
      SetError(e.what());
    }
  } else {
    try {
      ReadMFT();
    } catch (const std::exception& e) {
      SetError(e.what());
    }
    // The folder orphan removal kept everything below; on a damaged table the first
    // entry may be another one.
    MFTRoot = RootFolder();
    return;
  }
  MFTRoot = FFileList.empty() ? nullptr : FFileList.front();
}
