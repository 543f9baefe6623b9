// The result store of one scan source, and the object that performs that scan.
//
// Data flow: every source kind (MFT read, dump, folder walk, CSV import, device) fills
// the store through the same few operations (NewRecord, SetRecordName, AddToFileList,
// AddToDirList, and for MFT data AddRecord); the folder totals then build the tree
// (Children, sums) that every view and export reads through PMFT_RECORD pointers.
//
// Threading: a store is filled by one thread at a time (the MFT decoding worker, or the
// walk's workers under SlowScanCrit); afterwards only the main thread uses it and nothing
// is locked. Records are never moved, so pointers stay valid until the store is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/mft_record.h"
#include "engine/record_allocator.h"

// (store index, percent complete, files, folders); called on scanning threads.
using TNFTS_OnProgress = std::function<void(int, int, int64_t, int64_t)>;

// One further name of the record being decoded (a hard-link temporary), keyed by parent
// number and folded name. Private to the decoding thread.
struct TLinkEntry {
  uint64_t Parent;
  std::u16string FoldedName;
  PMFT_RECORD Rec;
};
using TLinkList = std::vector<TLinkEntry>;

class TNTFS_FILES {
 public:
  TNTFS_FILES(std::u16string source, bool slowMode);
  virtual ~TNTFS_FILES();
  TNTFS_FILES(const TNTFS_FILES&) = delete;
  TNTFS_FILES& operator=(const TNTFS_FILES&) = delete;

  // --- containers and lookup -------------------------------------------------------
  bool AddToFileList(PMFT_RECORD r);
  void AddToDirList(PMFT_RECORD r);
  int SearchFileRec(uint64_t recno) const;
  int SearchDirRec(uint64_t recno) const;
  // The folder / entry indexed under recno, or nil (also when its slot was cleared).
  PMFT_RECORD DirEntry(uint64_t recno) const;
  PMFT_RECORD FileEntry(uint64_t recno) const;

  // --- records and names -----------------------------------------------------------
  PMFT_RECORD NewRecord() { return FAlloc.NewRecord(); }
  void SetRecordName(PMFT_RECORD r, const char16_t* text, size_t len);
  void SetRecordName(PMFT_RECORD r, const std::u16string& s) { SetRecordName(r, s.data(), s.size()); }
  // Moves every field but the two arrays; `src`'s name now belongs to `dest`.
  static void CopyRecord(const TMFT_RECORD& src, TMFT_RECORD& dest);
  void FreeRecordData(PMFT_RECORD r);
  // FreeRecordData, then the record's memory goes back to the allocator.
  void DisposeRecord(PMFT_RECORD r);
  // Releases a temporary whose name passed to a stored entry: the name is not freed.
  void DisposeKeepingName(PMFT_RECORD r);

  // Releases every record and empties every list and dictionary (not the index arrays).
  void InitializeDirList();
  void ClearRecords();

  // --- paths -----------------------------------------------------------------------
  char16_t PathDelimiter() const { return FPathDelimiter; }
  void SetPathDelimiter(char16_t d) { FPathDelimiter = d; }
  // Full path of `r`; omitOwnName leaves out the entry's own name, trailingDelimiter
  // adds the delimiter after a folder.
  std::u16string BuildPath(const TMFT_RECORD* r, bool omitOwnName, bool trailingDelimiter) const;
  std::u16string GetFullPath(const TMFT_RECORD* r) const { return BuildPath(r, false, false); }

  // --- totals and order ------------------------------------------------------------
  void CalculateDirSizes(bool reset, bool wascsvfile, bool CSVHasFilesFlag, bool foldersonlyfilter,
                         bool ignorefilter);
  static void SetNameSortIndex(PMFT_RECORD p, int& index);

  // --- MFT record decoding and merging (one thread at a time) ------------------------
  bool DecodeFileRecord(uint8_t* buffer, TMFT_RECORD& rec, uint64_t recno, TLinkList& links,
                        bool keepRuns, bool oos);
  bool AddRecord(PMFT_RECORD rec, uint64_t recno, bool islink, bool& freeme);
  // The whole calling sequence for one raw record: decode, add, add its further names.
  void ProcessRecord(uint8_t* buffer, uint64_t recno, bool oos);
  void ProcessOutOfSequenceRecords();
  // Releases the hard-link temporaries parked during the scan (not their names).
  void FreeFreemeList();
  // Size of the table being read; record numbers at or beyond it are not trusted.
  void SetRecordLimit(uint64_t n) { FRecordLimit = n; }
  // Drops every entry whose parent chain does not reach the root within 256 steps:
  // nameless leftovers, placeholders whose folder never arrived, deleted folders' content.
  void RemoveOrphans();

  void CancelProcess() { FCancelled.store(true); }
  bool Cancelled() const { return FCancelled.load(); }
  void SetError(const std::string& message);

  // --- fields ----------------------------------------------------------------------
  std::u16string FSource;
  bool FSlowMode = false;
  PMFT_RECORD FMFTSource = nullptr;
  uint32_t FBytesPerCluster = 4096;
  char16_t FDriveLetter = 0;
  // Name the volume's root directory gets (it calls itself "."): a mount point or source
  // path; empty means the drive letter followed by a colon.
  std::u16string FRootName;
  TNTFS_VOLUME_DATA_BUFFER FVolData{};
  TMFT_RECORD FMFT{};
  TMFT_RECORD FMFT_UPCASE{};
  bool FUseReadMFTFunction = false;
  bool FVOLDATAFLAG = false;
  char16_t FVOLDATADRIVELETTER = 0;
  bool FMFTExtentsAvailable = false;
  std::vector<TMFT_EXTENTS> FMFTExtents;
  int64_t NumMFTRecords = 0;

  std::vector<PMFT_RECORD> FFileList;  // every record, insertion order; slots may be nil
  std::vector<PMFT_RECORD> FDirList;   // the folders, same objects
  std::vector<int32_t> FFileListIndex;  // recno -> position in FFileList + 1, 0 = none
  std::vector<int32_t> FDirListIndex;   // recno -> position in FDirList + 1
  std::vector<std::unique_ptr<uint8_t[]>> FOOSFileList;  // recno (8 bytes) + fixed-up record
  std::vector<PMFT_RECORD> FFreemeList;
  std::unordered_map<uint64_t, PMFT_RECORD> FExFileList;
  std::unordered_map<uint64_t, PMFT_RECORD> FIndexFileList;
  std::unordered_map<uint64_t, std::vector<PMFT_RECORD>> FBaseFileList;
  PMFT_RECORD MFTRoot = nullptr;

  int index = 0;
  TNFTS_OnProgress OnProgress;
  bool WasError = false;
  std::string ErrorMEssage;  // at most 255 characters

  bool WasCSVFile = false;
  bool CSVHasFilesFlag = true;
  TDiskSizeInfo CSVDinfo;
  TDateTime Fgmttimeoffset = 0;

  bool FShowMaxModifiedDate = false;
  uint8_t DuplicatesLocatedMethod = 0;

 protected:
  std::atomic<bool> FCancelled{false};

 private:
  PMFT_RECORD PlaceholderFolder(uint64_t recno);
  PMFT_RECORD BaseEntry(uint64_t baseRecNo) const;
  void DecodeDataRuns(TMFT_RECORD& rec, const uint8_t* record, size_t pos, size_t end,
                      bool keepRuns);
  void ParseAttributeList(TMFT_RECORD& rec, const uint8_t* record, size_t pos, size_t len);
  void FreeLinks(TLinkList& links);
  uint64_t TrustedRecNo(uint64_t recno) const;

  TRecordAllocator FAlloc;
  std::vector<PMFT_RECORD> FChildSlots;  // storage behind every record's Children
  char16_t FPathDelimiter = u'/';
  uint64_t FRecordLimit = UINT64_MAX;
  TLinkList FLinks;  // reused by the decoding thread
  TMFT_RECORD FDecodeRec{};  // reused by the decoding thread
};

using TNTFS_FILES_ARRAY = std::vector<std::unique_ptr<TNTFS_FILES>>;

// Releases a record's share of its duplicate group.
void ReleaseDupFiles(TMFT_RECORD& r);
