// ProcessMFTRecords: one entry point for every kind of source a store can be made for.
// Each kind's scan lives in its own file; this only picks it and does the common start
// and end.
#include "engine/ntfs_files.h"

void TNTFS_FILES::ProcessMFTRecords(const std::u16string& FilterInclude,
                                    const std::u16string& FilterExclude, bool FilterFullPath,
                                    bool foldersonlyflag, bool IncludeNTFSSpecialFiles) {
  (void)FilterInclude, (void)FilterExclude, (void)FilterFullPath, (void)foldersonlyflag,
      (void)IncludeNTFSSpecialFiles;
  InitializeDirList();
  WasError = false;
  ErrorMEssage.clear();
  CSVHasFilesFlag = true;
  WasCSVFile = false;
  if (FMFTSource || FSlowMode) {
    SetError("This kind of source cannot be scanned yet");
  } else {
    try {
      ReadMFT();
    } catch (const std::exception& e) {
      SetError(e.what());
    }
  }
  MFTRoot = FFileList.empty() ? nullptr : FFileList.front();
}
