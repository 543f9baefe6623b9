// The engine side of the scan command: the chosen sources become one result store each
// (TNTFS_FILES), each store is scanned, filtered and totalled on a TMFTThread of its own,
// and afterwards, on the calling thread, the stores are numbered in name order, failed
// ones are dropped and reported, and a folder read out of a whole-drive MFT read is cut
// out of it. The finished stores are handed over to whoever shows them (TScanResults).
//
// Flow: Start (store choice, threads) → Poll, as often as the caller likes, never
// blocking → Finish (naming order, errors, extraction, disk figures) → the outcome.
// A window polls from a timer; the command line calls Run, which waits in between.
//
// Threading: the stores belong to the orchestrator, and while the threads run to them
// alone, from Start until Finish hands them over; nothing else can reach them then, so
// a second scan, F5 or clearing the shown results can never free a store being read
// (Start refuses while a scan runs). The calling thread only reads the threads'
// progress atomics meanwhile. Cancel may be called from any thread.
#pragma once

#include <chrono>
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

// One source: its kind and its resolved path. The kind alone decides how the source is
// read (a folder named "x.csv" is walked; a CSV file is imported whatever its name).
struct TScanSource {
  TSourceKind Kind = DT_FOLDER;
  std::u16string Path;
};

struct TScanRequest {
  // What to scan, one entry per source in the order they are shown: a mount point, a
  // folder, an NTFS image or block device (DT_NTFSDRIVE), a .MFT dump or a CSV/TSV file.
  std::vector<TScanSource> Sources;
  // The entries were checked in Select Multiple: every entry must be a drive or a
  // folder ("未知的选择类型" otherwise, before anything is made), and a folder is always
  // walked, never cut out of a whole-drive read.
  bool Multiple = false;
  TScanFilter Filter;
  bool FullScanNtfsIfPossible = false;  // FULLSCANNTFSIFPOSSIBLE: read a folder's whole drive
  bool CtrlHeld = false;                // the same, for this one scan
  bool ShiftHeld = false;               // single-record MFT reads; plain folder listing
  bool ShowMaxModifiedDate = false;
  // `admin` / "always run as administrator": NTFS volumes this process cannot open are
  // read through the privileged helper instead of being walked.
  bool ReadNtfsThroughHelper = false;

  // A request for one source.
  static TScanRequest Of(TSourceKind kind, std::u16string path) {
    TScanRequest r;
    r.Sources.push_back({kind, std::move(path)});
    return r;
  }
};

// What the store choice asks of the system; tests replace the parts.
struct TScanEnvironment {
  TSourceList Sources;
  // Whether an NTFS device (or image) can be read directly by this process.
  std::function<bool(const std::string& device)> CanReadVolume;
  // The command that reads a volume through the privileged helper.
  std::function<std::vector<std::string>(const std::string& volume)> HelperCommand;
  // The portable devices (MTP/PTP); nil where they are not available.
  std::shared_ptr<TPortableDeviceBackend> Devices;

  // This machine's: the given source list, real device opens, pkexec and the helper.
  static TScanEnvironment OfProcess(TSourceList sources);
};

struct TScanError {
  std::u16string Source;  // the source's path
  std::string Message;
};

struct TScanWaitHooks {
  // The combined progress, on the calling thread, whenever it changed.
  std::function<void(const TAggregateProgress&)> Progress;
  // Called on the calling thread at least every IdleMs while waiting (a terminal's
  // progress line redraws itself here).
  std::function<void()> Idle;
  int IdleMs = 50;
};

// What Poll sees of a running scan.
struct TScanPoll {
  bool Finished = false;  // every source's thread has ended: Finish will not wait
  TAggregateProgress Progress;
};

// A finished scan, handed over: the stores and what belongs to them.
struct TScanOutcome {
  TNTFS_FILES_ARRAY m;                 // one slot per source; a failed source's slot is empty
  std::vector<TDiskSizeInfo> ds;       // each store's capacity figures, in the order of m
  std::vector<TScanSource> Sources;    // what each slot was made for, as requested
  std::vector<TScanError> Errors;      // the sources that were dropped, with the reason
  std::u16string CurrentDrive;         // display name of the (last) source
  double ScanSeconds = 0;              // from the threads' start to the end of the extraction
  bool Cancelled = false;
  // The folder record a whole-drive read was cut down to (that store's root), or nil.
  PMFT_RECORD ExtractedRoot = nullptr;
};

class TScanOrchestrator {
 public:
  TScanOrchestrator() = default;
  // A scan still running is cancelled and waited for; its stores go with it.
  ~TScanOrchestrator();
  TScanOrchestrator(const TScanOrchestrator&) = delete;
  TScanOrchestrator& operator=(const TScanOrchestrator&) = delete;

  // The store choice: one store per source, in source order, replacing stores chosen
  // earlier and not run. A source whose store cannot be made (a volume that cannot be
  // opened, an unreadable dump) leaves an empty slot and an error; the others go on.
  // Throws "未知的选择类型" for a Multiple entry of another kind (nothing is made then),
  // and std::logic_error while a scan is running.
  void CreateStores(const TScanRequest& request, const TScanEnvironment& environment);
  // Starts one thread per store; returns at once.
  void Start();
  // CreateStores, then Start.
  void Start(const TScanRequest& request, const TScanEnvironment& environment);
  // From Start until Finish.
  bool Running() const { return FRunning; }

  // Where the scan stands; never blocks.
  TScanPoll Poll() const;
  // Blocks until a thread reports or ends, or `ms` milliseconds pass: for callers
  // without an event loop of their own.
  void WaitForNews(int ms);
  // Waits for the threads (at once after Poll said Finished), then numbers the stores
  // in name order, drops and reports the failed ones, cuts out a whole-drive read's
  // folder and reads the capacity figures; hands everything over. Also valid after
  // CreateStores without Start (nothing is scanned then).
  TScanOutcome Finish();
  // The blocking form for a caller without an event loop: Start (unless started),
  // wait with progress reports on the calling thread, Finish.
  TScanOutcome Run(const TScanWaitHooks& hooks = {});

  // Asks every store to stop at its next check; each still filters and totals what it
  // read. Safe from any thread, also during Run; a later CreateStores starts afresh.
  void Cancel();
  bool WasCancelled() const;

  // The stores chosen and not yet handed over (for a look at the choice before Start).
  const TNTFS_FILES_ARRAY& Stores() const { return m; }
  // The sources whose store could not even be made, so far.
  const std::vector<TScanError>& CreationErrors() const { return FErrors; }
  const std::u16string& CurrentDrive() const { return FCurrentDrive; }

 private:
  struct TSlot {
    TSlot() = default;
    TSlot(std::u16string source, TSourceKind kind) : Source(std::move(source)), Kind(kind) {}
    std::u16string Source;  // P, as the request gave it
    TSourceKind Kind = DT_FOLDER;
    bool VolumeNotMounted = false;       // an image or device read directly, no mount
    std::u16string ExtractFolder;        // whole-drive read: the folder to keep ...
    std::u16string ExtractBelow;         // ... and its path below the drive's root
    std::vector<std::string> HelperCommand;  // non-empty: the MFT comes through the helper
    std::u16string HelperRoot;
  };
  void AddStore(TSlot slot, const std::function<std::unique_ptr<TNTFS_FILES>()>& make,
                const TScanRequest& request);
  void ChooseSource(const TScanSource& source, const TScanRequest& request, const TScanEnvironment& env);
  bool ChooseWholeDriveRead(const TScanSource& source, const TScanRequest& request, const TScanEnvironment& env);
  void AddNtfsDrive(const TSourceItem& drive, const TScanRequest& request, const TScanEnvironment& env,
                    bool helper, const std::u16string& source);
  void ExtractFolders(TScanOutcome& outcome);
  std::vector<TDiskSizeInfo> FillDiskSizeInfo() const;
  void Clear();

  TNTFS_FILES_ARRAY m;        // one slot per source, until Finish hands them over
  std::vector<TSlot> FSlots;  // parallel to m
  std::vector<TScanError> FErrors;
  std::u16string FCurrentDrive;
  TScanFilter FFilter;
  bool FShowMaxModifiedDate = false;
  std::unique_ptr<TScanProgressBoard> FBoard;
  std::vector<std::unique_ptr<TMFTThread>> tm;
  bool FRunning = false;
  std::chrono::steady_clock::time_point FStarted;
  mutable std::mutex FStoresLock;  // Cancel against the slots changing
  bool FCancelled = false;
};

// Numbers every record of the stores in name order (SortNameIndex), as the tree's name
// sort reads it; after a scan, and again when entries were added later. numbered[i] is
// how many records store i's scan thread already numbered from 1, or -1 (or absent) when
// the store still needs numbering here.
void NumberNamesAcrossStores(const TNTFS_FILES_ARRAY& m, const std::vector<int>& numbered = {});
