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

bool SameName(const TMFT_RECORD& a, const TMFT_RECORD& b) {
  return CompareNames(a.Filename, b.Filename) == 0;
}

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
      std::u16string rootName = FRootName;
      if (rootName.empty()) rootName = {FDriveLetter ? FDriveLetter : u'C', u':'};
      SetRecordName(d, rootName);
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
      if ((e->ParentRec & RECNO_MASK) != (rec->ParentRec & RECNO_MASK) || !SameName(*e, *rec))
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
  TMftEntry& rec = FDecodeRec;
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

void TNTFS_FILES::RemoveOrphans() {
  // Steps from each entry up to the root, each folder's found once, so the pass is
  // linear however deep the tree. A chain that ends without the root, or runs in a
  // circle (damaged volumes), never reaches it. Every parent is in FDirList; while this
  // runs, a folder's SortNameIndex (assigned only later, by SetNameSortIndex) remembers
  // its steps + 1, or kUnknown / kInProgress, and is 0 again afterwards.
  constexpr int32_t kUnknown = -1, kInProgress = -2, kNever = 1 << 20;
  FLastParentNo = 0, FLastParent = nullptr;
  PMFT_RECORD root = DirEntry(ROOT_RECNO);
  for (PMFT_RECORD f : FDirList)
    if (f) f->SortNameIndex = kUnknown;
  std::vector<PMFT_RECORD> chain;
  auto stepsToRoot = [&](PMFT_RECORD r) -> int32_t {
    chain.clear();
    int32_t d = kNever;
    for (PMFT_RECORD a = r;; a = a->ParentMFTRec) {
      if (a == root && root) {
        d = 0;
        break;
      }
      if (!a || chain.size() > FFileList.size()) break;
      if (a->SortNameIndex > 0) {
        d = a->SortNameIndex - 1;
        break;
      }
      if (a->SortNameIndex == kInProgress) break;
      if (a->SortNameIndex == kUnknown) a->SortNameIndex = kInProgress;
      chain.push_back(a);
    }
    for (size_t i = chain.size(); i-- > 0;) {
      d = std::min(d + 1, kNever);
      if (chain[i]->SortNameIndex == kInProgress) chain[i]->SortNameIndex = d + 1;
    }
    return d;
  };
  // Every folder first, which writes the steps down; then every entry, which only
  // reads them and so runs on two threads when there are many.
  for (PMFT_RECORD f : FDirList)
    if (f && f != root) stepsToRoot(f);
  auto stepsReadOnly = [&](PMFT_RECORD r) -> int32_t {
    int32_t d = 0;
    for (PMFT_RECORD a = r;; a = a->ParentMFTRec, ++d) {
      if (root && a == root) return d;
      if (!a || static_cast<size_t>(d) > FFileList.size()) return kNever;
      if (a->SortNameIndex > 0) return std::min(d + a->SortNameIndex - 1, kNever);
    }
  };
  std::vector<uint8_t> drop(FFileList.size(), 0);
  auto decide = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      PMFT_RECORD r = FFileList[i];
      if (!r || r == root) continue;
      // Going up to the parent is the first step: an entry 256 levels below the root
      // reaches it in 256 steps, one at 257 levels does not.
      drop[i] = !root || stepsReadOnly(r) > 256;
    }
  };
  RunSplit(FFileList.size(), decide);
  for (PMFT_RECORD f : FDirList)
    if (f) f->SortNameIndex = 0;
  for (size_t i = FFileList.size(); i-- > 0;) {
    if (!drop[i]) continue;
    PMFT_RECORD r = FFileList[i];
    if (r->IsFolder() || r->Filename == nullptr) {
      int d = SearchDirRec(r->RecNo);
      if (d >= 0 && FDirList[d] == r) FDirList[d] = nullptr;
    }
    DisposeRecord(r);
    FFileList[i] = nullptr;
  }
}
