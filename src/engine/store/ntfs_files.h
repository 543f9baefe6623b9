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
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/fold_table.h"
#include "engine/store/faircrit.h"
#include "engine/mft/mft_entry.h"
#include "engine/store/mft_record.h"
#include "engine/store/record_allocator.h"
#include "engine/store/record_compare.h"
#include "engine/walk/unreadable_folders.h"
#include "engine/walk/walk_exclusion.h"

// (store index, percent complete, files, folders); called on scanning threads.
using TNFTS_OnProgress = std::function<void(int, int, int64_t, int64_t)>;

// One further name of the record being decoded (a hard-link temporary), keyed by parent
// number and folded name. Private to the decoding thread.
struct TLinkEntry {
  uint64_t Parent;
  std::u16string FoldedName;
  TMftEntry* Rec;
};
using TLinkList = std::vector<TLinkEntry>;

class TDevice;
class TDeviceManager;
// Lets every constructor of the store be compiled without the device classes.
struct TDeviceManagerDeleter {
  void operator()(TDeviceManager* manager) const;
};
class TNtfsVolume;
class TPortableDeviceBackend;
class TReadOnlyFile;
class TSlowScanThread;
// Ends a walk worker (walk/parallel_walk.cpp), so that this header needs no thread internals.
struct TSlowScanThreadDeleter {
  void operator()(TSlowScanThread* t) const;
};

// Where a run of the $MFT (or of another file) lies: the byte position on the volume
// and how many records (or clusters) follow contiguously from there.
struct TMFTPos {
  uint64_t Position;
  uint64_t Count;
};

// Tags for the two MFT constructors, which both take a path on Linux.
struct TVolumeSourceTag {};
inline constexpr TVolumeSourceTag VolumeSource{};
struct TDumpSourceTag {};
inline constexpr TDumpSourceTag DumpSource{};
struct TSubtreeSourceTag {};
inline constexpr TSubtreeSourceTag SubtreeSource{};
struct TCsvSourceTag {};
inline constexpr TCsvSourceTag CsvSource{};

// Which record type a store allocates is fixed when it is made: a store that may read an
// MFT (every store not made for a walk or CSV import) holds TMftEntry records, a walk or
// CSV import plain TMFT_RECORDs, and a folder cut out of another store the kind of that
// store.
class TNTFS_FILES {
 public:
  TNTFS_FILES(std::u16string source, bool slowMode);
  // Store for an MFT read of an NTFS volume: an image file, a block device or the mount
  // point of a mounted NTFS file system (mft_source.cpp). Opens it read-only and reads
  // the geometry, the $MFT's runs and extents and the $UpCase table; throws
  // "Could not open volume ..." / "Could not get volume data for ..." and the like.
  // forceSingleRecordReads reads every record on its own (the SHIFT case); offset is
  // where the file system starts inside an image or device.
  TNTFS_FILES(TVolumeSourceTag, std::u16string source, bool forceSingleRecordReads = false,
              uint64_t offset = 0);
  // Store for an exported CSV/TSV file read back (csv_import.h), whatever its name.
  TNTFS_FILES(TCsvSourceTag, std::u16string fileName);
  // Store for a saved .MFT dump: "VOLDATA2", "VOLDATA" or no trailer (mft_dump.cpp).
  TNTFS_FILES(TDumpSourceTag, std::u16string MFTFilename);
  // Store for one folder of a whole-drive read (mft_subtree.cpp): `source` is that
  // folder's record in `drive`, which must live until this store's ProcessMFTRecords
  // has copied it (a record of any other store is refused then); `path` names the new
  // root.
  TNTFS_FILES(TSubtreeSourceTag, const TNTFS_FILES& drive, PMFT_RECORD source, std::u16string path,
              char16_t delimiter);
  virtual ~TNTFS_FILES();
  TNTFS_FILES(const TNTFS_FILES&) = delete;
  TNTFS_FILES& operator=(const TNTFS_FILES&) = delete;

  // --- containers and lookup -------------------------------------------------------
  // `r` is a record this store allocated (NewRecord, or a walking thread's allocator).
  bool AddToFileList(PMFT_RECORD r);
  void AddToDirList(PMFT_RECORD r);
  int SearchFileRec(uint64_t recno) const;
  // Sorts FFileList in place by `order` and points the record-number index at the new
  // positions, so lookups by number stay right after a view re-sorted the list.
  void SortFileList(TRecordCompare order);
  // The folder / entry indexed under recno, or nil (also when its slot was cleared).
  PMFT_RECORD DirEntry(uint64_t recno) const;
  PMFT_RECORD FileEntry(uint64_t recno) const;

  // --- records and names -----------------------------------------------------------
  PMFT_RECORD NewRecord() { return FAlloc.NewRecord(); }
  void SetRecordName(PMFT_RECORD r, const char16_t* text, size_t len);
  void SetRecordName(PMFT_RECORD r, const std::u16string& s) { SetRecordName(r, s.data(), s.size()); }
  // An entry found after the scan (a file that appeared on disk meanwhile), listed in
  // `parent` under `name` with a number no other record has. Nil in a store of MFT
  // entries, whose numbers are the volume's. The folder totals place it in the tree.
  PMFT_RECORD AddLateEntry(PMFT_RECORD parent, std::u16string_view name);
  // Copies the entry part of `src` (never decoded arrays), keeping dest's folder block;
  // `src`'s name now belongs to `dest`.
  static void CopyRecord(const TMftEntry& src, TMftEntry& dest);
  // Releases what the record owns: its name, its share of a duplicate group and, for an
  // entry being decoded, its runs and attribute list.
  void FreeRecordData(PMFT_RECORD r);
  void FreeRecordData(TMftEntry* r);
  void FreeRecordData(TMftDecodeEntry* r);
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
  // Numbers the subtree of `p` in name order, siblings compared through `fold`: the
  // table of the store `p` belongs to (FoldTable()).
  static void SetNameSortIndex(PMFT_RECORD p, int& index, const TFoldTable& fold = ProcessFoldTable());
  // Adds `by` to the number of `p` and of every record below it: what numbering that
  // tree with a counter started `by` higher would have given.
  static void ShiftNameSortIndex(PMFT_RECORD p, int by);
  // The table this store compares names with while it is scanned and afterwards: its
  // volume's own upper-casing for an MFT read, else the process-wide table.
  const TFoldTable& FoldTable() const { return *FFold; }

  // --- MFT record decoding and merging (one thread at a time) ------------------------
  // Whether this store's records are TMftEntry records.
  bool HoldsMftEntries() const { return FAlloc.RecordSize() == sizeof(TMftEntry); }
  // The decoding state of `r`, a record of this store (nil for nil). Throws
  // std::logic_error when the store holds plain records: MFT code on a walk's or an
  // import's store is a fault, never a cast.
  TMftEntry* MftState(PMFT_RECORD r) const {
    if (!HoldsMftEntries()) ThrowNoMftState();
    // Every record of such a store comes from FAlloc, which makes TMftEntry records.
    return static_cast<TMftEntry*>(r);
  }
  bool DecodeFileRecord(uint8_t* buffer, TMftDecodeEntry& rec, uint64_t recno, TLinkList& links,
                        bool keepRuns, bool oos);
  bool AddRecord(TMftEntry* rec, uint64_t recno, bool islink, bool& freeme);
  // The whole calling sequence for one raw record: decode, add, add its further names.
  void ProcessRecord(uint8_t* buffer, uint64_t recno, bool oos);
  void ProcessOutOfSequenceRecords();
  // Releases the hard-link temporaries parked during the scan (not their names).
  void FreeFreemeList();
  // Size of the table being read; record numbers at or beyond it are not trusted.
  void SetRecordLimit(uint64_t n) { FRecordLimit = n; }
  // Drops every entry whose parent chain does not reach the root (RootFolder): nameless
  // leftovers, placeholders whose folder never arrived, deleted folders' content, loops.
  // The root itself is left a named folder without a parent.
  void RemoveOrphans();
  // The root of an MFT read: the folder indexed under record 5, nil when there is none.
  PMFT_RECORD RootFolder() const { return DirEntry(ROOT_RECNO); }

  // --- scanning ------------------------------------------------------------------
  // Runs the scan for the kind of source the store was made for (scan_dispatch.cpp).
  void ProcessMFTRecords(const std::u16string& FilterInclude = {},
                         const std::u16string& FilterExclude = {}, bool FilterFullPath = false,
                         bool foldersonlyflag = false, bool IncludeNTFSSpecialFiles = true);
  // Opens a dump (or a bare copy of a table) for reading; the dump constructor's work,
  // open to stores made otherwise. Throws on a file that cannot be a table.
  void OpenMFTDump(const std::u16string& fileName);
  // The $MFT file's own record, with its data runs.
  TMftDecodeEntry* GetMFTRecord() { return &FMFT; }
  // Writes the content of `mft` from the open volume to `dest`, then the dump trailer.
  void SaveFileToStream(const TMftDecodeEntry& mft, std::ostream& dest, bool UseMFTExtents);
  // Where record `recno` lies, from the $MFT's extents or from FMFT's data runs.
  std::optional<TMFTPos> RecordPosFromExtents(uint64_t recno) const;
  std::optional<TMFTPos> RecordPosFromRuns(uint64_t recno) const;
  // Where cluster `vcn` of the $MFT (extents) or of `r` (its data runs) lies.
  std::optional<TMFTPos> ClusterPosFromExtents(uint64_t vcn) const;
  std::optional<TMFTPos> ClusterPosFromRuns(const TMftDecodeEntry& r, uint64_t vcn) const;
  // The volume of a volume store (nil for every other kind).
  const TNtfsVolume* Volume() const { return FVolume.get(); }

  // --- a folder cut out of a whole-drive read (mft_subtree.cpp) ---------------------
  // What ProcessMFTRecords does for a store made from a source record: a root named
  // FSource (record number 5), then CopySubtree. Throws when the source record is not
  // one of the drive store's.
  void DoLoadFromMFTSource();
  // Copies everything below `source`, a record of `from` (through its Children, which
  // the folder totals built), under `root`, keeping record numbers, so the folder can
  // still be searched by MFT record number; MFT entries keep their decoding state.
  // Copies start unfiltered, whatever the originals' marks.
  void CopySubtree(PMFT_RECORD root, const TNTFS_FILES& from, PMFT_RECORD source);

  // --- CSV/TSV import (csv_import.cpp) ----------------------------------------------
  // Fills the store from an exported CSV/TSV file (csv_import.h). False when a row
  // cannot be read or no folder results, with `error` saying where and why ("line 7:
  // size is not a number", "line 0: the file is empty"); throws when the file cannot be
  // read.
  bool ImportCSVFile(const std::u16string& fileName, bool& CSVHasFilesFlag, std::string& error);

  // --- directory walk (walk/slow_mode.cpp, walk/parallel_walk.cpp) --------------------------------
  // Store for a walk of a folder, whatever its name.
  static std::unique_ptr<TNTFS_FILES> CreateSlow(std::u16string RootFolder) {
    return std::make_unique<TNTFS_FILES>(std::move(RootFolder), true);
  }
  // Store for a CSV/TSV import.
  static std::unique_ptr<TNTFS_FILES> CreateCsv(std::u16string fileName) {
    return std::make_unique<TNTFS_FILES>(CsvSource, std::move(fileName));
  }
  // --- a portable device (device/device_scan.cpp) -----------------------------------
  // Store for a portable device, or a folder on one: `source` is the device's display
  // name, then the names of the objects down to the folder, separated by "/". It is
  // walked like a folder, through `devices`.
  static std::unique_ptr<TNTFS_FILES> CreateDevice(std::u16string source,
                                                   std::shared_ptr<TPortableDeviceBackend> devices);
  // The device and the starting object for a source name: `mtpid` the device's
  // identifier (empty when no attached device has that name), `parentid` the object
  // (empty when the path inside the device names nothing there).
  void GetMTPIDFromFriendlyName(const std::u16string& fname, std::string& mtpid, std::string& parentid);
  // The walk of the device's objects from the starting one; a device that vanishes
  // ends it with an error and keeps what was read.
  void DoDeviceScan(const TWalkExclusion* exclusion);
  std::unique_ptr<TDeviceManager, TDeviceManagerDeleter> FMTPDevMan;  // devices, for a device store only
  TDevice* FMTPDevice = nullptr;               // the device being scanned
  std::string FMTPDeviceID;

  // Walks FSource: parses the exclude expression with ExclusionParser (the include
  // expression is never applied while walking) and runs the walk.
  void DoSlowMode(const std::u16string& FilterInclude, const std::u16string& FilterExclude,
                  bool FilterFullPath);
  // The walk itself, dropping what `exclusion` (may be nil) excludes.
  void DoSlowMode(const TWalkExclusion* exclusion);
  // An allocator for one walking thread; records and names from it live as long as the
  // store's own.
  TRecordAllocator& NewWalkAllocator();

  std::vector<std::unique_ptr<TSlowScanThread, TSlowScanThreadDeleter>> SlowScanThreads;
  TFairCriticalSection SlowScanCrit;
  int SlowScanProcessors = 0;       // processors the walk may use; 0: as many as it can
  // Walking threads at most while listings wait on the device; 0: the walk's default.
  int SlowScanReadsInFlight = 0;
  // Walk as if every listing waited on the device (measurements, tests of that mode).
  bool SlowScanAlwaysWaits = false;
  bool ForceFindFirstScan = false;  // the SHIFT case: plain listing, one thread
  TWalkExclusionParser ExclusionParser = nullptr;  // set by whoever provides filters
  TUnreadableFolders UnreadableFolders;  // what the last walk could not read

  void CancelProcess() { FCancelled.store(true); }
  bool Cancelled() const { return FCancelled.load(); }
  void SetError(const std::string& message);

  // --- fields ----------------------------------------------------------------------
  std::u16string FSource;
  bool FSlowMode = false;
  bool FCsvImport = false;  // FSource is a CSV/TSV file to import (FSlowMode is set too)
  uint32_t FBytesPerCluster = 4096;
  char16_t FDriveLetter = 0;
  // Name the volume's root directory gets (it calls itself "."): a mount point or source
  // path; empty means the drive letter followed by a colon.
  std::u16string FRootName;
  TNTFS_VOLUME_DATA_BUFFER FVolData{};
  TMftDecodeEntry FMFT{};
  TMftDecodeEntry FMFT_UPCASE{};
  bool FUseReadMFTFunction = false;
  bool FVOLDATAFLAG = false;
  char16_t FVOLDATADRIVELETTER = 0;
  bool FMFTExtentsAvailable = false;
  std::vector<TMFT_EXTENTS> FMFTExtents;
  int64_t NumMFTRecords = 0;

  std::vector<PMFT_RECORD> FFileList;  // every record, insertion order; slots may be nil
  std::vector<PMFT_RECORD> FDirList;   // the folders, same objects
  uint64_t FNextLateRecNo = 0;          // AddLateEntry's next number; 0 until first used
  std::vector<int32_t> FFileListIndex;  // recno -> position in FFileList + 1, 0 = none
  // recno -> position in FDirList + 1, kept by stores of MFT entries only, whose merging
  // looks folders up by number while the table is read; the others' numbers are unique,
  // so the record-number index finds their folders too.
  std::vector<int32_t> FDirListIndex;
  std::vector<std::unique_ptr<uint8_t[]>> FOOSFileList;  // recno (8 bytes) + fixed-up record
  std::vector<PMFT_RECORD> FFreemeList;
  std::unordered_map<uint64_t, TMftEntry*> FExFileList;
  std::unordered_map<uint64_t, TMftEntry*> FIndexFileList;
  std::unordered_map<uint64_t, std::vector<TMftEntry*>> FBaseFileList;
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
  // The record type this store allocates: TMftEntry unless it is a walk or an import.
  static TRecordAllocator RecordsFor(bool mftEntries);
  [[noreturn]] static void ThrowNoMftState();
  TMftEntry* NewMftEntry() { return MftState(NewRecord()); }
  PMFT_RECORD PlaceholderFolder(uint64_t recno);
  // What the root of an MFT read is called: FRootName, else the drive letter and ":".
  std::u16string RootDisplayName() const;
  TMftEntry* BaseEntry(uint64_t baseRecNo) const;
  // Returns the clusters the runs occupy, in 64 bits (TotDataRunClusters saturates).
  uint64_t DecodeDataRuns(TMftDecodeEntry& rec, const uint8_t* record, size_t pos, size_t end,
                          bool keepRuns);
  void ParseAttributeList(TMftDecodeEntry& rec, const uint8_t* record, size_t pos, size_t len);
  void FreeLinks(TLinkList& links);
  uint64_t TrustedRecNo(uint64_t recno) const;
  // MFT reading (mft_source.cpp, mft_read.cpp).
  void OpenVolume(uint64_t offset);
  void GetMFTExtents();
  bool ReadMFTRecord(uint64_t recno, uint8_t* buffer, size_t size);
  void LoadFileDirect(const TMftDecodeEntry& r, uint8_t* buffer, size_t size, size_t& bytesRead);
  void ReadMFT();
  void CloseSource();
  void ReportProgress(int percent, int64_t files, int64_t dirs);
  void DropName(TMFT_RECORD& r);
  // FreeRecordData for what every record owns.
  void FreeCommonData(TMFT_RECORD& r);
  // Whether `r` is a record this store allocated (walking threads' records included).
  bool HoldsRecord(const TMFT_RECORD* r) const;

  // The folder a subtree store copies, and the store it belongs to (nil otherwise).
  PMFT_RECORD FMFTSource = nullptr;
  const TNTFS_FILES* FMFTSourceStore = nullptr;

  std::unique_ptr<TNtfsVolume> FVolume;   // open volume, nil when none
  std::unique_ptr<TReadOnlyFile> FMFTFile;  // open dump file, nil when none
  uint64_t FDumpDataBytes = 0;              // the table's bytes in the dump (trailer excluded)

  TRecordAllocator FAlloc{TRecordType<TMftEntry>{}};
  std::vector<std::unique_ptr<TRecordAllocator>> FWalkAllocators;  // one per walking thread
  std::vector<PMFT_RECORD> FChildSlots;  // storage behind every record's Children
  char16_t FPathDelimiter = u'/';
  uint64_t FRecordLimit = UINT64_MAX;
  // The folder AddRecord found last, by number (nil: none).
  uint64_t FLastParentNo = 0;
  PMFT_RECORD FLastParent = nullptr;
  PFoldTable FFoldOwner;  // the volume's table; nil while the process-wide one is used
  const TFoldTable* FFold = &ProcessFoldTable();
  TLinkList FLinks;  // reused by the decoding thread
  TMftDecodeEntry FDecodeRec{};  // reused by the decoding thread
};

using TNTFS_FILES_ARRAY = std::vector<std::unique_ptr<TNTFS_FILES>>;

// Releases a record's share of its duplicate group.
void ReleaseDupFiles(TMFT_RECORD& r);
