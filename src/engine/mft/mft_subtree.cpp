#include "engine/mft/mft_subtree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ntfs_volume.h"
#include "platform/read_only_file.h"

TNTFS_FILES::TNTFS_FILES(TSubtreeSourceTag, const TNTFS_FILES& drive, PMFT_RECORD source, std::u16string path,
                         char16_t delimiter)
    : FSource(std::move(path)),
      FMFTSource(source),
      FMFTSourceStore(&drive),
      FAlloc(RecordsFor(drive.HoldsMftEntries())) {
  SetPathDelimiter(delimiter);
  // The names come from the drive's volume and compare as they did there.
  FFoldOwner = drive.FFoldOwner;
  FFold = drive.FFold;
}

bool TNTFS_FILES::HoldsRecord(const TMFT_RECORD* r) const {
  if (FAlloc.Holds(r)) return true;
  for (const auto& walk : FWalkAllocators)
    if (walk->Holds(r)) return true;
  return false;
}

void TNTFS_FILES::DoLoadFromMFTSource() {
  if (!FMFTSource || !FMFTSourceStore) return;
  std::u16string name = FSource;
  while (name.size() > 1 && name.back() == FPathDelimiter) name.pop_back();

  PMFT_RECORD root = NewRecord();
  root->RecNo = ROOT_RECNO;
  root->FileRecFlags = FRF_IN_USE | FRF_FOLDER;
  root->DOSAttrib = FMFTSource->DOSAttrib | FILE_ATTRIBUTE_DIRECTORY;
  root->ModifiedDate = FMFTSource->ModifiedDate;
  // The name order of the drive's scan carries over, the root's included.
  root->SortNameIndex = FMFTSource->SortNameIndex;
  SetRecordName(root, name);
  AddToFileList(root);
  AddToDirList(root);
  CopySubtree(root, *FMFTSourceStore, FMFTSource);
}

void TNTFS_FILES::CopySubtree(PMFT_RECORD root, const TNTFS_FILES& from, PMFT_RECORD source) {
  // The decoding state is read through `from`, so `source` (and with it everything
  // below it) must be one of its records.
  if (!from.HoldsRecord(source)) throw std::invalid_argument("The folder to copy is not part of the store it came from");
  const bool copyState = HoldsMftEntries() && from.HoldsMftEntries();
  // Depth first, each folder's children in their order, as a recursive copy would go;
  // with an explicit stack because folder trees can be far deeper than the call stack.
  struct TFrame {
    PMFT_RECORD Copy;
    PMFT_RECORD Original;
    uint32_t Next;
  };
  std::vector<TFrame> stack{{root, source, 0}};
  while (!stack.empty() && !Cancelled()) {
    TFrame& top = stack.back();
    if (top.Next >= top.Original->Children().Count) {
      stack.pop_back();
      continue;
    }
    const PMFT_RECORD original = top.Original->Children()[top.Next++];
    const TMFT_RECORD& c = *original;
    PMFT_RECORD r = NewRecord();
    r->RecNo = c.RecNo;
    r->FileRecFlags = c.FileRecFlags;
    r->DOSAttrib = c.DOSAttrib;
    SetRecordName(r, c.Filename ? c.Filename : u"", NameLength(c));
    r->FileSize = c.FileSize;
    r->AllocSize = c.AllocSize;
    r->ModifiedDate = c.ModifiedDate;
    r->LastAccessDate = c.LastAccessDate;
    r->CreatedDate = c.CreatedDate;
    r->DoNotCountFlag = c.DoNotCountFlag;
    r->SortNameIndex = c.SortNameIndex;
    r->ParentMFTRec = top.Copy;
    if (copyState) {
      // Before AddToFileList, which leaves entries of extension records unindexed.
      const TMftEntry* state = from.MftState(original);
      TMftEntry* copy = MftState(r);
      copy->ParentRec = state->ParentRec;
      copy->BaseFileRec = state->BaseFileRec;
      copy->FileFlags = state->FileFlags;
      copy->TotDataRunClusters = state->TotDataRunClusters;
    }
    AddToFileList(r);
    if (r->IsFolder()) {
      AddToDirList(r);
      // `top` may move when the stack grows.
      stack.push_back({r, original, 0});
    }
  }
}

PMFT_RECORD FindFolderBelow(PMFT_RECORD root, std::u16string_view below, char16_t delimiter) {
  PMFT_RECORD at = root;
  size_t pos = 0;
  while (at && pos < below.size()) {
    size_t end = below.find(delimiter, pos);
    if (end == std::u16string_view::npos) end = below.size();
    const std::u16string_view name = below.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;  // doubled or trailing delimiter
    PMFT_RECORD next = nullptr;
    for (PMFT_RECORD c : at->Children()) {
      if (c && c->IsFolder() && !c->Deleted && NameLength(*c) == name.size() &&
          std::equal(name.begin(), name.end(), c->Filename)) {
        next = c;
        break;
      }
    }
    at = next;
  }
  return at && at->IsFolder() ? at : nullptr;
}
