// One file or folder entry of a result store, and the small types around it.
//
// Records exist by the million, so they are plain structs; the store (ntfs_files.h)
// allocates them in chunks, never moves them and owns their names. Fields keep the
// names and meaning every other part of the program uses; they are ordered for
// alignment rather than by topic. What only folders need (totals, children) lives in a
// block of the store's that a folder points to, and what only an MFT read needs in the
// larger entry of mft_entry.h, so that a file takes 88 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ntfs_volume_data.h"

using TDateTime = double;  // days since 1899-12-30, UTC in records

struct TMFT_RECORD;
using PMFT_RECORD = TMFT_RECORD*;

struct TDUPFILES {
  int32_t dupcount = 0;
  std::vector<PMFT_RECORD> dupfiles;
};
using PDUPFILES = TDUPFILES*;

// A folder's direct children: a slice of the store's child table, rebuilt by the
// folder totals. Packed to 4-byte alignment so it fits a folder's totals without padding.
#pragma pack(push, 4)
struct TChildList {
  PMFT_RECORD* First;
  uint32_t Count;

  PMFT_RECORD* begin() const { return First; }
  PMFT_RECORD* end() const { return First + Count; }
  uint32_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  PMFT_RECORD operator[](uint32_t i) const { return First[i]; }
};
#pragma pack(pop)

enum : uint16_t { FRF_IN_USE = 1, FRF_FOLDER = 2 };
enum : uint8_t { HFS_SIZE_FROM_DATA = 1, HFS_ALLOC_FROM_RUNS = 2, HFS_BOTH = 3 };
enum : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x1,
  FILE_ATTRIBUTE_HIDDEN = 0x2,
  FILE_ATTRIBUTE_SYSTEM = 0x4,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_SPARSE_FILE = 0x200,
  FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
  FILE_ATTRIBUTE_COMPRESSED = 0x800,
};

// What only a listed folder has: its totals and its direct children. Files, most of the
// records, do not carry them; a folder's block comes from the store when the folder is
// listed (AddToDirList), and the folder totals fill it.
struct TFolderTotals {
  uint64_t ThisFolderTotSize;
  uint64_t ThisFolderTotSizeAlloc;
  uint64_t SubFoldersTotSize;  // what views sort and draw by
  uint64_t SubFoldersTotSizeAlloc;
  int32_t ThisFolderNumFiles;
  int32_t ThisFolderNumDirs;
  int32_t SubFoldersNumFiles;
  int32_t SubFoldersNumDirs;
  TChildList Children;  // Count 0 and First nil until the folder totals build it
  PDUPFILES DupFiles;   // the folder's duplicate group (see TMFT_RECORD::DupFiles)
};

// Which of its own sizes a record without a folder block reports as its totals: the
// folder totals set it (a file counted reports both; one left out, nothing or, where
// sums start from each record's own sizes, its SubFolders figures only).
enum : uint8_t { OWN_TOTALS_NONE = 0, OWN_TOTALS_SUBFOLDERS = 1, OWN_TOTALS_BOTH = 2 };

struct TMFT_RECORD {
  uint64_t RecNo;        // MFT record number, or a number the scan assigned (root 5)
  char16_t* Filename;    // FilenameLen+1 units, NUL-terminated, owned by the record
  uint64_t FileSize;
  uint64_t AllocSize;
  TDateTime ModifiedDate;
  TDateTime LastAccessDate;
  TDateTime CreatedDate;
  PMFT_RECORD ParentMFTRec;  // nil for the root
  // One slot for two pointers that are seldom both needed: a listed folder's block
  // (HasTotals), which holds the folder's duplicate group too, or the duplicate group
  // of anything else. Read through FolderTotals() and DupFiles().
  union {
    TFolderTotals* Totals;
    PDUPFILES OwnDupFiles;
  };
  uint32_t DOSAttrib;
  int32_t SortNameIndex;
  uint16_t FileRecFlags;  // bit 0 in use, bit 1 folder
  uint8_t FilenameLen;    // 255 means "255 or more": see NameLength()
  uint8_t HasFileSizeFlags;
  bool DoNotCountFlag;  // a further hard-link name: allocation already counted
  bool Deleted;
  bool Filtered;
  uint8_t OwnTotals : 2;  // OWN_TOTALS_*: what a record without a block reports
  uint8_t HasTotals : 1;  // the slot above holds a folder block

  bool IsFolder() const { return (FileRecFlags & FRF_FOLDER) != 0; }

  // The folder block, nil for a record that was never listed as a folder.
  TFolderTotals* FolderTotals() const { return HasTotals ? Totals : nullptr; }
  // Gives the record the block `t` (the store's); a duplicate group it had moves along.
  void AttachTotals(TFolderTotals* t) {
    t->DupFiles = DupFiles();
    Totals = t;
    HasTotals = 1;
  }
  // Leaves the record without a block (and without a duplicate group).
  void DetachTotals() {
    Totals = nullptr;
    HasTotals = 0;
  }
  PDUPFILES DupFiles() const { return HasTotals ? Totals->DupFiles : OwnDupFiles; }
  void SetDupFiles(PDUPFILES group) {
    if (HasTotals) Totals->DupFiles = group;
    else OwnDupFiles = group;
  }

  // The totals every view reads, the same for files and folders: a folder's come from
  // its block, a file's are its own sizes (see OwnTotals) and no counts or children.
  uint64_t SubFoldersTotSize() const { return HasTotals ? Totals->SubFoldersTotSize : OwnTotals ? FileSize : 0; }
  uint64_t SubFoldersTotSizeAlloc() const {
    return HasTotals ? Totals->SubFoldersTotSizeAlloc : OwnTotals ? AllocSize : 0;
  }
  uint64_t ThisFolderTotSize() const {
    return HasTotals ? Totals->ThisFolderTotSize : OwnTotals == OWN_TOTALS_BOTH ? FileSize : 0;
  }
  uint64_t ThisFolderTotSizeAlloc() const {
    return HasTotals ? Totals->ThisFolderTotSizeAlloc : OwnTotals == OWN_TOTALS_BOTH ? AllocSize : 0;
  }
  int32_t ThisFolderNumFiles() const { return HasTotals ? Totals->ThisFolderNumFiles : 0; }
  int32_t ThisFolderNumDirs() const { return HasTotals ? Totals->ThisFolderNumDirs : 0; }
  int32_t SubFoldersNumFiles() const { return HasTotals ? Totals->SubFoldersNumFiles : 0; }
  int32_t SubFoldersNumDirs() const { return HasTotals ? Totals->SubFoldersNumDirs : 0; }
  TChildList Children() const { return HasTotals ? Totals->Children : TChildList{nullptr, 0}; }
};
static_assert(sizeof(TMFT_RECORD) == 88, "records exist by the million: keep them small");

// FilenameLen is one byte, but the root record carries a whole source path that may be
// longer; names are always NUL-terminated, so the real length is recovered from there.
inline uint32_t NameLength(const TMFT_RECORD& r) {
  if (r.FilenameLen < 255 || r.Filename == nullptr) return r.FilenameLen;
  uint32_t n = 255;
  while (r.Filename[n] != 0) ++n;
  return n;
}

constexpr uint64_t ROOT_RECNO = 5;
constexpr uint64_t FIRST_FREE_RECNO = 24;
constexpr uint64_t RECNO_MASK = 0x0000FFFFFFFFFFFFull;

// Records 0 to 23 other than the root belong to the volume's reserved metadata area.
inline bool ValidMFTRecNo(uint64_t recno) { return recno > 23 || recno == ROOT_RECNO; }

struct TDiskSizeInfo {
  std::u16string itempath;
  bool hastotalandfreespace = false;
  uint64_t totalspace = 0;
  uint64_t freespace = 0;
  uint64_t reservedspace = 0;
  uint64_t usedspace = 0;
};
