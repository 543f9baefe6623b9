#include "engine/store/ntfs_files.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/device/device_wrappers.h"
#include "engine/store/record_compare.h"
#include "platform/ntfs_volume.h"
#include "platform/read_only_file.h"

TNTFS_FILES::TNTFS_FILES(std::u16string source, bool slowMode)
    : FSource(std::move(source)), FSlowMode(slowMode), FAlloc(RecordsFor(!slowMode)) {}

TNTFS_FILES::TNTFS_FILES(TCsvSourceTag, std::u16string fileName) : TNTFS_FILES(std::move(fileName), true) {
  FCsvImport = true;
}

TRecordAllocator TNTFS_FILES::RecordsFor(bool mftEntries) {
  // A table read faults its records' memory in ahead of the decoding worker, so large
  // pages cost it little memory and save the worker and every later pass time.
  if (mftEntries) return TRecordAllocator(TRecordType<TMftEntry>{}, true);
  return TRecordAllocator(TRecordType<TMFT_RECORD>{});
}

void TNTFS_FILES::ThrowNoMftState() {
  throw std::logic_error("MFT decoding state asked of a store without it");
}

TNTFS_FILES::~TNTFS_FILES() {
  // FMFT's and FMFT_UPCASE's names live in the allocator that ClearRecords releases.
  FreeRecordData(&FMFT);
  FreeRecordData(&FMFT_UPCASE);
  ClearRecords();
}

void TNTFS_FILES::SetError(const std::string& message) {
  WasError = true;
  ErrorMEssage = message.substr(0, 255);
}

// --- containers ------------------------------------------------------------------

namespace {
// Grows an index array to hold recno, in the store's customary steps beyond the highest
// number seen (the vector's own capacity growth keeps this amortised).
void EnsureIndex(std::vector<int32_t>& index, uint64_t recno) {
  if (index.size() < recno + 1) index.resize(recno + 10000, 0);
}
}  // namespace

bool TNTFS_FILES::AddToFileList(PMFT_RECORD r) {
  FFileList.push_back(r);
  EnsureIndex(FFileListIndex, r->RecNo);
  // An entry made from an extension record keeps its base's number but is not indexed.
  const bool extension = HoldsMftEntries() && MftState(r)->BaseFileRec != 0;
  if (FFileListIndex[r->RecNo] == 0 && !extension) {
    FFileListIndex[r->RecNo] = static_cast<int32_t>(FFileList.size());
    return true;
  }
  return false;
}

void TNTFS_FILES::AddToDirList(PMFT_RECORD r) {
  if (!r->HasTotals) r->AttachTotals(FAlloc.NewFolderTotals());
  FDirList.push_back(r);
  if (!HoldsMftEntries()) return;
  EnsureIndex(FDirListIndex, r->RecNo);
  if (FDirListIndex[r->RecNo] == 0) FDirListIndex[r->RecNo] = static_cast<int32_t>(FDirList.size());
}

PMFT_RECORD TNTFS_FILES::AddLateEntry(PMFT_RECORD parent, std::u16string_view name) {
  if (HoldsMftEntries() || !parent) return nullptr;
  // Past every number the scan gave out (the index covers them all).
  if (FNextLateRecNo == 0) FNextLateRecNo = std::max<uint64_t>(FFileListIndex.size(), FIRST_FREE_RECNO);
  PMFT_RECORD r = NewRecord();
  r->RecNo = FNextLateRecNo++;
  r->ParentMFTRec = parent;
  SetRecordName(r, name.data(), name.size());
  AddToFileList(r);
  return r;
}

int TNTFS_FILES::SearchFileRec(uint64_t recno) const {
  return recno < FFileListIndex.size() ? FFileListIndex[recno] - 1 : -1;
}

void TNTFS_FILES::SortFileList(TRecordCompare order) {
  // Entries that share a number with the indexed one (extension records, further names)
  // are few; remember them so that only the indexed entry is pointed at afterwards.
  // The records lie all over memory: each is asked for some steps before it is read.
  const size_t n = FFileList.size();
  auto prefetch = [this, n](size_t i) {
    if (i + 16 < n && FFileList[i + 16]) __builtin_prefetch(&FFileList[i + 16]->RecNo);
  };
  std::unordered_set<const TMFT_RECORD*> unindexed;
  for (size_t i = 0; i < n; ++i) {
    prefetch(i);
    const PMFT_RECORD r = FFileList[i];
    if (r && (r->RecNo >= FFileListIndex.size() || FFileListIndex[r->RecNo] != static_cast<int32_t>(i + 1)))
      unindexed.insert(r);
  }
  SortRecords(FFileList, order);
  for (size_t i = 0; i < n; ++i) {
    prefetch(i);
    const PMFT_RECORD r = FFileList[i];
    if (r && (unindexed.empty() || !unindexed.count(r))) FFileListIndex[r->RecNo] = static_cast<int32_t>(i + 1);
  }
}

PMFT_RECORD TNTFS_FILES::DirEntry(uint64_t recno) const {
  if (!HoldsMftEntries()) {
    // Numbers are unique here: the entry under the number, when it was listed as a folder.
    const PMFT_RECORD r = FileEntry(recno);
    return r && r->HasTotals ? r : nullptr;
  }
  const int i = recno < FDirListIndex.size() ? FDirListIndex[recno] - 1 : -1;
  return i >= 0 && static_cast<size_t>(i) < FDirList.size() ? FDirList[i] : nullptr;
}

PMFT_RECORD TNTFS_FILES::FileEntry(uint64_t recno) const {
  int i = SearchFileRec(recno);
  return i >= 0 && static_cast<size_t>(i) < FFileList.size() ? FFileList[i] : nullptr;
}

// --- records -----------------------------------------------------------------------

void TNTFS_FILES::SetRecordName(PMFT_RECORD r, const char16_t* text, size_t len) {
  if (r->Filename) FAlloc.FreeName(r->Filename, NameLength(*r));
  r->Filename = FAlloc.NewName(text, len);
  r->FilenameLen = static_cast<uint8_t>(std::min<size_t>(len, 255));
}

void TNTFS_FILES::CopyRecord(const TMftEntry& src, TMftEntry& dest) {
  // A listed placeholder keeps its folder block, which the store handed to that record.
  TFolderTotals* const totals = dest.FolderTotals();
  dest = src;
  if (totals) dest.AttachTotals(totals);
}

void ReleaseDupFiles(TMFT_RECORD& r) {
  PDUPFILES group = r.DupFiles();
  if (!group) return;
  r.SetDupFiles(nullptr);
  // The other members keep reading the group's list: take the record out of it, and
  // dissolve a group that would be left with a single member (a group has two or more).
  auto& members = group->dupfiles;
  members.erase(std::remove(members.begin(), members.end(), &r), members.end());
  if (members.size() >= 2) {
    group->dupcount = static_cast<int32_t>(members.size() - 1);
    return;
  }
  for (PMFT_RECORD other : members)
    if (other->DupFiles() == group) other->SetDupFiles(nullptr);
  delete group;
}

// Runs for every record when a store is cleared, so both overloads inline it.
inline void TNTFS_FILES::FreeCommonData(TMFT_RECORD& r) {
  if (r.Filename) FAlloc.FreeName(r.Filename, NameLength(r));
  r.Filename = nullptr;
  r.FilenameLen = 0;
  ReleaseDupFiles(r);
  r.DetachTotals();  // the block and the child slots belong to the store
}

void TNTFS_FILES::FreeRecordData(PMFT_RECORD r) {
  if (HoldsMftEntries()) return FreeRecordData(MftState(r));
  FreeCommonData(*r);
}

void TNTFS_FILES::FreeRecordData(TMftEntry* r) { FreeCommonData(*r); }

void TNTFS_FILES::FreeRecordData(TMftDecodeEntry* r) {
  delete r->Arrays;
  r->Arrays = nullptr;
  r->NumAttrib = 0;
  FreeCommonData(*r);
}

void TNTFS_FILES::DisposeRecord(PMFT_RECORD r) {
  if (!r) return;
  FreeRecordData(r);
  FAlloc.DisposeRecord(r);
}

void TNTFS_FILES::DisposeKeepingName(PMFT_RECORD r) {
  r->Filename = nullptr;
  r->FilenameLen = 0;
  DisposeRecord(r);
}

void TNTFS_FILES::ClearRecords() {
  // Names and child slots go with the allocator below; one by one, only duplicate
  // groups are released (freeing each name first would touch every one of them).
  // Listed entries never own decoded runs: CopyRecord and the hard-link temporaries
  // leave them with the record being decoded, which is released below.
  for (PMFT_RECORD r : FFileList)
    if (r) ReleaseDupFiles(*r);
  for (PMFT_RECORD r : FFreemeList) ReleaseDupFiles(*r);
  FreeLinks(FLinks);
  FreeRecordData(&FDecodeRec);
  // Every record and name lives in the allocator; dropping it frees them in one go.
  FAlloc.Reset();
  FWalkAllocators.clear();
  FFreemeList.clear();
  FChildSlots = {};
}

void TNTFS_FILES::InitializeDirList() {
  ClearRecords();
  FLastParentNo = 0, FLastParent = nullptr;
  FDirList.clear();
  FFileList.clear();
  FExFileList.clear();
  FIndexFileList.clear();
  FBaseFileList.clear();
  FOOSFileList.clear();
  MFTRoot = nullptr;
}

// --- paths -------------------------------------------------------------------------

std::u16string TNTFS_FILES::BuildPath(const TMFT_RECORD* r, bool omitOwnName,
                                      bool trailingDelimiter) const {
  if (!r) return {};
  const char16_t d = FPathDelimiter;
  if (!r->ParentMFTRec) {
    std::u16string path(r->Filename ? r->Filename : u"", NameLength(*r));
    // A drive root named "C:" is shown as "C:\".
    if (path.size() == 2 && path[1] == u':') path += d;
    return path;
  }
  // Loops cannot come from the store's own merging, but a record chain is bounded anyway.
  size_t len = omitOwnName ? 0 : NameLength(*r);
  if (trailingDelimiter && r->IsFolder()) ++len;
  size_t depth = 0;
  for (const TMFT_RECORD* a = r->ParentMFTRec; a && depth < 65536; a = a->ParentMFTRec, ++depth)
    len += NameLength(*a) + 1;

  std::u16string path(len, u'\0');
  size_t pos = len;
  if (trailingDelimiter && r->IsFolder()) path[--pos] = d;
  if (!omitOwnName) {
    size_t n = NameLength(*r);
    pos -= n;
    std::copy_n(r->Filename, n, path.begin() + static_cast<ptrdiff_t>(pos));
  }
  depth = 0;
  for (const TMFT_RECORD* a = r->ParentMFTRec; a && depth < 65536; a = a->ParentMFTRec, ++depth) {
    path[--pos] = d;
    size_t n = NameLength(*a);
    pos -= n;
    if (n) std::copy_n(a->Filename, n, path.begin() + static_cast<ptrdiff_t>(pos));
  }
  // A root whose own name already ends in the delimiter ("/" or "C:\") would double it.
  if (pos == 0 && len > 0) {
    const TMFT_RECORD* root = r;
    while (root->ParentMFTRec) root = root->ParentMFTRec;
    size_t rn = NameLength(*root);
    if (rn > 0 && root->Filename[rn - 1] == d && path.size() > rn && path[rn] == d)
      path.erase(rn, 1);
  }
  return path;
}
