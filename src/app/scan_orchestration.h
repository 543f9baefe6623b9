// The engine side of the scan command: the chosen source becomes one result store per
// source (TNTFS_FILES, in `m`), each store is scanned, filtered and totalled on a
// TMFTThread of its own, and afterwards, on the calling thread, the stores are numbered
// in name order, failed ones are dropped and reported, and a folder read out of a
// whole-drive MFT read is cut out of it.
//
// Flow: CreateStores (store choice) → Run (threads, wait, naming order, errors, folder
// extraction). Threading: the stores belong to their threads from Run's start until
// every thread has ended; the calling thread only reads the threads' progress atomics
// meanwhile. Cancel may be called from any thread. Nothing here knows of a window:
// progress and "keep the window alive" are callbacks run on the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/mft_thread.h"
#include "app/source_kind.h"
#include "app/source_list.h"
#include "engine/store/ntfs_files.h"
#include "query/filter_results.h"

// One source: its kind and its resolved path.
struct TScanSource {
  TSourceKind Kind = DT_FOLDER;
  std::u16string Path;
};

struct TScanRequest {
  TSourceKind Kind = DT_FOLDER;
  // The resolved source: a mount point, a folder, an NTFS image or block device (kind
  // DT_NTFSDRIVE), a .MFT dump or a CSV/TSV file. Unused for DT_MULTIPLE.
  std::u16string Path;
  // DT_MULTIPLE: the entries checked in Select Multiple, in order.
  std::vector<TSourceItem> MultipleEntries;
  // Several sources of any kind scanned together, each chosen as it would be on its
  // own; used instead of Kind and Path when not empty.
  std::vector<TScanSource> Sources;
  TScanFilter Filter;
  bool FullScanNtfsIfPossible = false;  // FULLSCANNTFSIFPOSSIBLE: read a folder's whole drive
  bool CtrlHeld = false;                // the same, for this one scan
  bool ShiftHeld = false;               // single-record MFT reads; plain folder listing
  bool ShowMaxModifiedDate = false;
  // `admin` / "always run as administrator": NTFS volumes this process cannot open are
  // read through the privileged helper instead of being walked.
  bool ReadNtfsThroughHelper = false;
};

// What the store choice asks of the system; tests replace the parts.
struct TScanEnvironment {
  TSourceList Sources;
  // Whether an NTFS device (or image) can be read directly by this process.
  std::function<bool(const std::string& device)> CanReadVolume;
  // The command that reads a volume through the privileged helper.
  std::function<std::vector<std::string>(const std::string& volume)> HelperCommand;

  // This machine's: the given source list, real device opens, pkexec and the helper.
  static TScanEnvironment OfProcess(TSourceList sources);
};

struct TScanError {
  std::u16string Source;  // the source's path
  std::string Message;
};

struct TScanWaitHooks {
  // The combined progress, on the calling thread, whenever a worker reported.
  std::function<void(const TAggregateProgress&)> Progress;
  // Called on the calling thread at least every IdleMs while waiting (a window
  // processes its messages here, and Cancel can come from there).
  std::function<void()> Idle;
  int IdleMs = 50;
};

class TScanOrchestrator {
 public:
  TScanOrchestrator() = default;
  ~TScanOrchestrator();
  TScanOrchestrator(const TScanOrchestrator&) = delete;
  TScanOrchestrator& operator=(const TScanOrchestrator&) = delete;

  // The store choice: one store per source, in source order, replacing any earlier
  // ones. A source whose store cannot be made (a volume that cannot be opened, an
  // unreadable dump) leaves an empty slot and an entry in Errors; the others go on.
  // Throws "未知的选择类型" for an entry of a kind Select Multiple cannot hold (nothing
  // is made then).
  void CreateStores(const TScanRequest& request, const TScanEnvironment& environment);

  // Scans every store and returns when all are done and prepared for the views.
  void Run(const TScanWaitHooks& hooks = {});
  // Asks every store to stop at its next check; each still filters and totals what it
  // read. Safe from any thread, also during Run.
  void Cancel();
  bool WasCancelled() const;

  // The capacity figures of each store's source, in the order of `m` (empty slots get
  // empty figures): a CSV file's own when it has them, the volume's geometry for an
  // NTFS image or device that is not mounted, else the file system's (statvfs); used
  // space is the root's allocated total.
  std::vector<TDiskSizeInfo> FillDiskSizeInfo() const;

  TNTFS_FILES_ARRAY m;             // one slot per source; a failed source's slot is empty
  std::vector<TScanError> Errors;  // the sources that were dropped, with the reason
  std::u16string CurrentDrive;     // display name of the (last) source
  double ScanSeconds = 0;          // from the threads' start to the end of the extraction
  // The folder record a whole-drive read was cut down to (the new store's root).
  PMFT_RECORD ExtractedRoot() const;

 private:
  struct TSlot {
    TSlot() = default;
    TSlot(std::u16string source, TSourceKind kind) : Source(std::move(source)), Kind(kind) {}
    std::u16string Source;  // P, as the request gave it
    TSourceKind Kind = DT_FOLDER;
    bool WasCSVFile = false;
    bool VolumeNotMounted = false;       // an image or device read directly, no mount
    std::u16string ExtractFolder;        // whole-drive read: the folder to keep ...
    std::u16string ExtractBelow;         // ... and its path below the drive's root
    std::vector<std::string> HelperCommand;  // non-empty: the MFT comes through the helper
    std::u16string HelperRoot;
  };
  void AddStore(TSlot slot, const std::function<std::unique_ptr<TNTFS_FILES>()>& make,
                const TScanRequest& request);
  void ChooseSingle(const TScanSource& source, const TScanRequest& request, const TScanEnvironment& env);
  void ChooseMultiple(const TScanRequest& request, const TScanEnvironment& env);
  void AddNtfsDrive(const TSourceItem& drive, const TScanRequest& request, const TScanEnvironment& env,
                    bool helper, const std::u16string& source);
  void ExtractFolders();
  void Clear();

  std::vector<TSlot> FSlots;  // parallel to m
  TScanFilter FFilter;
  bool FShowMaxModifiedDate = false;
  std::vector<std::unique_ptr<TMFTThread>> tm;
  mutable std::mutex FStoresLock;  // Cancel against the slots changing after the wait
  bool FCancelled = false;
  PMFT_RECORD FExtractedRoot = nullptr;
};
