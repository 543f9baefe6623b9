/*
 * Builds a store from one folder of another store's tree. The root is named after the path, then
 * every descendant is copied depth first with its record number, sizes, dates and flags, each
 * linked to its copied parent. The copy and FindFolderBelow both read the source's Children lists,
 * so the source store's folder totals must already be built.
 */
#include "engine/mft_subtree.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ntfs_volume.h"
#include "platform/read_only_file.h"

// Keeps only the record pointer and the path; nothing is copied until DoLoadFromMFTSource, so the
// source store must still exist then.
TNTFS_FILES::TNTFS_FILES(TSubtreeSourceTag, PMFT_RECORD source, std::u16string path, char16_t delimiter)
    : FSource(std::move(path)), FMFTSource(source) {
  SetPathDelimiter(delimiter);
}

void TNTFS_FILES::DoLoadFromMFTSource() {
  if (!FMFTSource) return;
  std::u16string name = FSource;
  while (name.size() > 1 && name.back() == FPathDelimiter) name.pop_back();

  PMFT_RECORD root = NewRecord();
  // The root takes ROOT_RECNO rather than the folder's own number, and is marked a folder whatever
  // the source's flags say.
  root->RecNo = ROOT_RECNO;
  root->FileRecFlags = FRF_IN_USE | FRF_FOLDER;
  root->DOSAttrib = FMFTSource->DOSAttrib | FILE_ATTRIBUTE_DIRECTORY;
  root->ModifiedDate = FMFTSource->ModifiedDate;
  // The name order of the drive's scan carries over, the root's included.
  root->SortNameIndex = FMFTSource->SortNameIndex;
  SetRecordName(root, name);
  // Added before any descendant, so the root is the first entry of FFileList.
  AddToFileList(root);
  AddToDirList(root);
  CopySubtree(root, FMFTSource);
}

void TNTFS_FILES::CopySubtree(PMFT_RECORD root, PMFT_RECORD source) {
  // Depth first, each folder's children in their order, as a recursive copy would go;
  // with an explicit stack because folder trees can be far deeper than the call stack.
  struct TFrame {
    PMFT_RECORD Copy;
    PMFT_RECORD Original;
    uint32_t Next;
  };
  std::vector<TFrame> stack{{root, source, 0}};
  // A cancel leaves a partial copy, which is whatever was added so far.
  while (!stack.empty() && !Cancelled()) {
    TFrame& top = stack.back();
    // Children.Count is what the source's totals counted, so the copy sees only entries that were
    // counted there.
    if (top.Next >= top.Original->Children.Count) {
      stack.pop_back();
      continue;
    }
    const TMFT_RECORD& c = *top.Original->Children[top.Next++];
    PMFT_RECORD r = NewRecord();
    r->RecNo = c.RecNo;
    // ParentRec and BaseFileRec keep the drive's numbers unchanged; the tree link of this store is
    // ParentMFTRec, set below.
    r->ParentRec = c.ParentRec;
    r->BaseFileRec = c.BaseFileRec;
    r->FileRecFlags = c.FileRecFlags;
    r->DOSAttrib = c.DOSAttrib;
    r->FileFlags = c.FileFlags;
    SetRecordName(r, c.Filename ? c.Filename : u"", NameLength(c));
    r->FileSize = c.FileSize;
    r->AllocSize = c.AllocSize;
    r->ModifiedDate = c.ModifiedDate;
    r->LastAccessDate = c.LastAccessDate;
    r->CreatedDate = c.CreatedDate;
    r->DoNotCountFlag = c.DoNotCountFlag;
    r->TotDataRunClusters = c.TotDataRunClusters;
    r->NumDataRuns = c.NumDataRuns;
    r->SortNameIndex = c.SortNameIndex;
    // Pointing at the copy, not the original, makes paths built in this store end at the new root.
    r->ParentMFTRec = top.Copy;
    AddToFileList(r);
    if (r->IsFolder()) {
      AddToDirList(r);
      // `top` may move when the stack grows.
      const PMFT_RECORD original = top.Original->Children[top.Next - 1];
      stack.push_back({r, original, 0});
    }
  }
}

PMFT_RECORD FindFolderBelow(PMFT_RECORD root, std::u16string_view below, char16_t delimiter) {
  PMFT_RECORD at = root;
  size_t pos = 0;
  // Each name between delimiters is one step. With "a//b/" the names are "a", "" and "b"; the
  // empty one is skipped and the loop ends at the end of the string.
  while (at && pos < below.size()) {
    size_t end = below.find(delimiter, pos);
    if (end == std::u16string_view::npos) end = below.size();
    const std::u16string_view name = below.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;  // doubled or trailing delimiter
    PMFT_RECORD next = nullptr;
    for (PMFT_RECORD c : at->Children) {
      // Length is compared first and the units exactly; deleted folders and non-folders never
      // match.
      if (c && c->IsFolder() && !c->Deleted && NameLength(*c) == name.size() &&
          std::equal(name.begin(), name.end(), c->Filename)) {
        next = c;
        break;
      }
    }
    at = next;
  }
  // An empty `below` returns `root` itself, and only if it is a folder.
  return at && at->IsFolder() ? at : nullptr;
}
