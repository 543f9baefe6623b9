// Merging decoded records into the store.
//
// A file may be spread over a base record and extension records that arrive in any
// order, may have several names in several folders (hard links), and folders may arrive
// after their children. The rules here give every name one entry, count a file's
// clusters once (further names carry DoNotCountFlag), and give every entry a parent:
// a nameless placeholder stands in for a folder that has not been read yet and becomes
// the real folder, in place, when its record arrives.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fold_table.h"
#include "engine/store/ntfs_files.h"
#include "engine/store/parallel_ranges.h"

namespace {

void TakeDateIfUnset(TDateTime& mine, TDateTime theirs) {
  if (static_cast<int64_t>(mine) == 0) mine = theirs;
}

}  // namespace

PMFT_RECORD TNTFS_FILES::PlaceholderFolder(uint64_t recno) {
  PMFT_RECORD p = NewMftEntry();
  p->RecNo = recno;
  AddToDirList(p);
  AddToFileList(p);
  return p;
}

bool TNTFS_FILES::AddRecord(TMftEntry* rec, uint64_t recno, bool islink, bool& freeme) {
  (void)recno;
  freeme = false;
  if (!(rec->ParentRec != 0 || ValidMFTRecNo(rec->RecNo))) return false;
  if (!(rec->FileRecFlags & FRF_IN_USE)) return false;
  const bool extension = rec->BaseFileRec != 0;
  const uint64_t key = extension ? (rec->BaseFileRec & RECNO_MASK) : rec->RecNo;

  if (rec->IsFolder()) {
    TMftEntry* d = MftState(DirEntry(key));
    if (d && d->Filename) return false;
    bool isNew = false;
    if (!extension) {
      if (d) {
        CopyRecord(*rec, *d);
      } else {
        d = NewMftEntry();
        CopyRecord(*rec, *d);
        isNew = true;
      }
    } else {
      if (d) {
        if (rec->Filename) SetRecordName(d, rec->Filename, NameLength(*rec));
        d->ParentRec = rec->ParentRec;
        // A placeholder made for the folder's children becomes the folder here when
        // its base record is not in use: it must count as one (totals, orphan removal).
        d->FileRecFlags |= FRF_IN_USE | FRF_FOLDER;
      } else {
        d = NewMftEntry();
        CopyRecord(*rec, *d);
        isNew = true;
      }
      d->RecNo = key;
    }
    const uint64_t parentNo = d->ParentRec & RECNO_MASK;
    PMFT_RECORD p = DirEntry(parentNo);
    if (p && p != d) {
      d->ParentMFTRec = p;
    } else if (d->RecNo == ROOT_RECNO && d->FilenameLen == 1 && d->Filename[0] == u'.') {
      // The root directory names itself "." and is its own parent.
      SetRecordName(d, RootDisplayName());
      d->ParentMFTRec = nullptr;
    } else if (!p && rec->RecNo != ROOT_RECNO && parentNo != 0) {
      d->ParentMFTRec = PlaceholderFolder(parentNo);
    }
    if (isNew) {
      AddToDirList(d);
      AddToFileList(d);
      return true;
    }
    return !extension;  // a completed placeholder now owns rec's name
  }

  TMftEntry* e = nullptr;
  if (auto it = FExFileList.find(key); it != FExFileList.end()) e = it->second;
  if (e) {
    if (e->FileSize == 0 && rec->FileSize != 0) e->FileSize = rec->FileSize;
    if (e->AllocSize == 0 && rec->AllocSize != 0) e->AllocSize = rec->AllocSize;
    TakeDateIfUnset(e->CreatedDate, rec->CreatedDate);
    TakeDateIfUnset(e->ModifiedDate, rec->ModifiedDate);
    TakeDateIfUnset(e->LastAccessDate, rec->LastAccessDate);
    e->FileFlags |= rec->FileFlags;
    e->DOSAttrib |= rec->DOSAttrib;
    if (!islink && !extension && e->Filename) return false;
    if (rec->Filename && !e->Filename) {
      SetRecordName(e, rec->Filename, NameLength(*rec));
      e->ParentRec = rec->ParentRec;
    }
    if (islink && e->Filename) {
      const bool sameName = FFold->CompareNames(e->Filename, rec->Filename) == 0;
      if ((e->ParentRec & RECNO_MASK) != (rec->ParentRec & RECNO_MASK) || !sameName)
        e = nullptr;
      else
        e->DoNotCountFlag = false;
    }
  }
  const bool isNew = e == nullptr;
  if (isNew) {
    // Once the base record has been read, an extension record's clusters were added to
    // the base entry while decoding, and its names come as link temporaries. This holds
    // for one numbered above its base and for one parked until after the main pass: an
    // entry of its own would list its first name twice and count the file's clusters
    // twice.
    if (extension && !islink && (rec->RecNo > key || FileEntry(key))) return false;
    e = NewMftEntry();
    CopyRecord(*rec, *e);
    if (e->IndexMe) FIndexFileList.emplace(e->RecNo, e);
    e->RecNo = key;
  }
  const uint64_t parentNo = rec->ParentRec & RECNO_MASK;
  // Files of one folder tend to sit in consecutive records: remember the last folder
  // found. A folder, once listed under its number, stays there until orphans go.
  PMFT_RECORD p = parentNo == FLastParentNo ? FLastParent : DirEntry(parentNo);
  if (p) {
    if (!e->ParentMFTRec) e->ParentMFTRec = p;
  } else if (parentNo != 0 && !e->ParentMFTRec) {
    p = e->ParentMFTRec = PlaceholderFolder(parentNo);
  }
  if (p) FLastParentNo = parentNo, FLastParent = p;
  if (!isNew) return false;
  if (!e->Filename || extension || (e->FileSize == 0 && !islink)) FExFileList.emplace(key, e);
  if (e->HasFileSizeFlags != HFS_BOTH) FBaseFileList[key].push_back(e);
  if (!AddToFileList(e)) freeme = true;
  return true;
}

void TNTFS_FILES::ProcessRecord(uint8_t* buffer, uint64_t recno, bool oos) {
  TMftDecodeEntry& rec = FDecodeRec;
  if (!DecodeFileRecord(buffer, rec, recno, FLinks, false, oos)) {
    FreeRecordData(&rec);
    FreeLinks(FLinks);
    return;
  }
  bool freeme = false;
  bool stored;
  try {
    stored = AddRecord(&rec, recno, false, freeme);
  } catch (const std::exception&) {
    throw std::runtime_error("error processmftrecord " + std::to_string(recno) + " " +
                             std::to_string(rec.RecNo));
  }
  if (stored) {
    rec.Filename = nullptr;  // now the stored entry's
    rec.FilenameLen = 0;
  }
  FreeRecordData(&rec);
  for (TLinkEntry& l : FLinks) {
    if (AddRecord(l.Rec, recno, true, freeme)) {
      l.Rec->Filename = nullptr;
      l.Rec->FilenameLen = 0;
      FFreemeList.push_back(l.Rec);
    } else {
      DisposeRecord(l.Rec);
    }
  }
  FLinks.clear();
}

void TNTFS_FILES::ProcessOutOfSequenceRecords() {
  // Decoding may park nothing further (oos is set), so the list is stable here.
  for (auto& parked : FOOSFileList) {
    uint64_t recno;
    std::memcpy(&recno, parked.get(), 8);
    ProcessRecord(parked.get() + 8, recno, true);
    parked.reset();
  }
  FOOSFileList.clear();
}

void TNTFS_FILES::FreeFreemeList() {
  for (PMFT_RECORD r : FFreemeList) DisposeKeepingName(r);
  FFreemeList.clear();
}

std::u16string TNTFS_FILES::RootDisplayName() const {
  if (!FRootName.empty()) return FRootName;
  return {FDriveLetter ? FDriveLetter : u'C', u':'};
}

void TNTFS_FILES::RemoveOrphans() {
  // An entry stays when its chain of parents reaches the root, at whatever depth; it
  // goes when the chain ends elsewhere or runs in a circle (damaged volumes). Each
  // folder's outcome is found once, by walking up until a folder whose outcome is known,
  // and written down for every folder on the way, so the pass is linear however deep
  // the tree. Every parent is in FDirList; while this runs, a folder's SortNameIndex
  // (assigned only later, by SetNameSortIndex) holds its outcome, and is 0 again after.
  constexpr int32_t kUnknown = 0, kVisiting = 1, kReaches = 2, kOrphan = 3;
  FLastParentNo = 0, FLastParent = nullptr;
  PMFT_RECORD root = RootFolder();
  if (root) {
    // Whatever its record says, the root is a named folder at the top: a damaged table
    // may give it a parent (that would loop back into the tree) or leave only the
    // placeholder its children made.
    root->ParentMFTRec = nullptr;
    root->FileRecFlags |= FRF_IN_USE | FRF_FOLDER;
    if (!root->Filename) SetRecordName(root, RootDisplayName());
  }
  struct TResetOutcomes {
    std::vector<PMFT_RECORD>& dirs;
    ~TResetOutcomes() {
      for (PMFT_RECORD f : dirs)
        if (f) f->SortNameIndex = 0;
    }
  } reset{FDirList};
  for (PMFT_RECORD f : FDirList)
    if (f) f->SortNameIndex = kUnknown;
  if (root) root->SortNameIndex = kReaches;
  std::vector<PMFT_RECORD> chain;
  for (PMFT_RECORD f : FDirList) {
    if (!f || f->SortNameIndex != kUnknown) continue;
    chain.clear();
    int32_t outcome = kOrphan;
    for (PMFT_RECORD a = f; a; a = a->ParentMFTRec) {
      if (a->SortNameIndex == kReaches || a->SortNameIndex == kOrphan) {
        outcome = a->SortNameIndex;
        break;
      }
      if (a->SortNameIndex == kVisiting) break;  // a circle that never meets the root
      a->SortNameIndex = kVisiting;
      chain.push_back(a);
    }
    for (PMFT_RECORD a : chain) a->SortNameIndex = outcome;
  }
  // Every entry now reads its own outcome (folders) or its parent's; that only reads,
  // so it runs on several threads when there are many.
  std::vector<uint8_t> drop(FFileList.size(), 0);
  auto decide = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const TMFT_RECORD* r = FFileList[i];
      if (!r) continue;
      const TMFT_RECORD* decides = r->SortNameIndex != kUnknown ? r : r->ParentMFTRec;
      drop[i] = !decides || decides->SortNameIndex != kReaches;
    }
  };
  RunSplit(FFileList.size(), decide);
  // No folder-list slot may keep a record about to be freed, whether or not that
  // record still says it is a folder.
  for (PMFT_RECORD& f : FDirList)
    if (f && f->SortNameIndex == kOrphan) f = nullptr;
  for (size_t i = FFileList.size(); i-- > 0;) {
    if (!drop[i]) continue;
    DisposeRecord(FFileList[i]);
    FFileList[i] = nullptr;
  }
}
