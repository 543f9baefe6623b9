// Folder totals: turn the flat set of records into the tree every view reads.
//
// One pass resets, one pass pushes each record's values up its chain of ancestors and
// counts children, and a last pass lays the Children lists out in one shared table
// (in FFileList order), so a rerun after a filter change allocates nothing new.
#include <algorithm>

#include "engine/ntfs_files.h"

namespace {

struct TTotalsFlags {
  bool wascsvfile, CSVHasFilesFlag, foldersonlyfilter, ignorefilter;
};

void ResetRecord(TMFT_RECORD& r, const TTotalsFlags& f) {
  r.ThisFolderNumFiles = r.ThisFolderNumDirs = 0;
  r.ThisFolderTotSize = r.ThisFolderTotSizeAlloc = 0;
  r.SubFoldersTotSize = r.SubFoldersTotSizeAlloc = 0;
  bool keepOwnSizes = f.wascsvfile ? !f.CSVHasFilesFlag : f.foldersonlyfilter;
  if (keepOwnSizes) {
    r.SubFoldersTotSize = r.FileSize;
    r.SubFoldersTotSizeAlloc = r.AllocSize;
  }
  // A folders-only CSV carries each folder's counts as data; everything else recounts.
  if (!(f.wascsvfile && !f.CSVHasFilesFlag)) r.SubFoldersNumFiles = r.SubFoldersNumDirs = 0;
  r.Children.Count = 0;
}

bool Counted(const TMFT_RECORD& r, const TTotalsFlags& f) {
  return !r.Filtered || f.wascsvfile || f.ignorefilter;
}

}  // namespace

void TNTFS_FILES::CalculateDirSizes(bool reset, bool wascsvfile, bool CSVHasFilesFlag,
                                    bool foldersonlyfilter, bool ignorefilter) {
  const TTotalsFlags f{wascsvfile, CSVHasFilesFlag, foldersonlyfilter, ignorefilter};
  if (reset)
    for (PMFT_RECORD r : FFileList)
      if (r) ResetRecord(*r, f);
  for (PMFT_RECORD r : FFileList)
    if (r) r->Children.Count = 0;

  const int32_t dirIncrement = (wascsvfile && !CSVHasFilesFlag) ? 0 : 1;
  size_t childSlots = 0;
  for (PMFT_RECORD r : FFileList) {
    if (!r || !Counted(*r, f)) continue;
    PMFT_RECORD p = r->ParentMFTRec;
    if (!r->IsFolder()) {
      r->SubFoldersTotSize = r->ThisFolderTotSize = r->FileSize;
      r->SubFoldersTotSizeAlloc = r->ThisFolderTotSizeAlloc = r->AllocSize;
      if (r->Deleted || !p) continue;
      const uint64_t alloc = r->DoNotCountFlag ? 0 : r->AllocSize;
      ++p->Children.Count;
      ++childSlots;
      ++p->ThisFolderNumFiles;
      p->ThisFolderTotSize += r->FileSize;
      p->ThisFolderTotSizeAlloc += alloc;
      for (PMFT_RECORD a = p; a; a = a->ParentMFTRec) {
        ++a->SubFoldersNumFiles;
        a->SubFoldersTotSize += r->FileSize;
        a->SubFoldersTotSizeAlloc += alloc;
        if (FShowMaxModifiedDate) a->ModifiedDate = std::max(a->ModifiedDate, r->ModifiedDate);
      }
    } else {
      if (r->Deleted || !p) continue;
      ++p->Children.Count;
      ++childSlots;
      p->ThisFolderNumDirs += dirIncrement;
      if (dirIncrement)
        for (PMFT_RECORD a = p; a; a = a->ParentMFTRec) a->SubFoldersNumDirs += dirIncrement;
    }
  }

  // Lay the lists out, then fill them in FFileList order.
  FChildSlots.assign(childSlots, nullptr);
  size_t offset = 0;
  for (PMFT_RECORD r : FFileList) {
    if (!r) continue;
    r->Children.First = r->Children.Count ? FChildSlots.data() + offset : nullptr;
    offset += r->Children.Count;
    r->Children.Count = 0;
  }
  for (PMFT_RECORD r : FFileList) {
    if (!r || !Counted(*r, f) || r->Deleted || !r->ParentMFTRec) continue;
    TChildList& c = r->ParentMFTRec->Children;
    c.First[c.Count++] = r;
  }
}
