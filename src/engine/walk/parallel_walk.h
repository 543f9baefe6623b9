// The directory-enumeration walk: fills a store by listing folders through the
// operating system, for every source that is not read from its MFT.
//
// How it works. Folders are the unit of work. Each walking thread (the scanning thread,
// and up to min(MaxThreads, processors - 1) `TSlowScanThread` workers) keeps its own
// stack of folders still to list and works through it depth first, so no recursion is
// involved and trees tens of thousands of levels deep are fine. Listing a folder builds
// its entries' records without any lock (every thread allocates from an allocator of
// its own that the store owns), then numbers, appends and counts them in one short
// stretch under the store's `SlowScanCrit`. A thread holding more than one folder while
// another thread is idle hands its shallowest folder over (`GetSlowScanThread`); idle
// workers park until they are given one, and the scanning thread takes work back while
// it waits (`WaitForSlowScanThreads`), so every processor stays busy to the end.
//
// Reads in flight. From a cold cache a listing spends most of its time waiting for the
// device, and the device answers many requests at once far faster than one after the
// other. Each walker therefore notes whether listing a folder made it sleep long
// enough to be a read (a warm walk also sleeps, briefly, on the kernel's locks); while
// listings wait, the walk keeps up to `SlowScanReadsInFlight` walkers busy (many more
// than processors), and once a good run of folders has been listed without waiting it
// goes back to one walker per processor, so a warm walk is not slowed by threads
// competing for the processors. Which thread lists a folder never changes the result:
// entries are numbered by name afterwards.
//
// A folder is opened relative to its parent's descriptor, which stays open only while
// subfolders of it are still waiting, so neither depth nor path length is limited. When
// too many descriptors are open already, a folder is opened from the root's descriptor
// one name at a time instead. Either way no name is ever looked up through a symbolic
// link, so a link swapped in for a folder while the walk runs leads nowhere outside the
// tree. Folders are listed with the fastest method that works (see
// platform/dir_listing.h), falling back per folder, and for the rest of the walk when a
// method turns out to be unavailable. Symbolic links are recorded and never followed;
// other mounts below the root are recorded but not entered.
//
// Threading rule: a thread writes only records it created until they are appended; after
// that nobody changes them during the walk. The parent of a folder handed to another
// thread is always in the store already.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/store/mft_record.h"
#include "engine/store/record_allocator.h"
#include "engine/walk/walk_exclusion.h"
#include "platform/dir_listing.h"

class TNTFS_FILES;
class TSlowScan;

// A time the file system gave (UTC, since 1970) as a record date (days since 1899-12-30).
inline TDateTime UnixTimeToDateTime(const TFileTime& t) {
  return 25569.0 + (static_cast<double>(t.Sec) + t.Nsec / 1e9) / 86400.0;
}

// An open folder that subfolders waiting to be opened refer to; closed with the last.
struct TDirRef {
  int Fd;
  std::atomic<int> Refs;
};

// A folder waiting to be listed. Its record is in the store already.
struct TWalkJob {
  PMFT_RECORD Folder = nullptr;
  TDirRef* Parent = nullptr;  // one reference, given up once the folder is opened
  double Score = 0;           // its share of the whole walk, for the progress estimate
};

// One walking thread's own state. The scanning thread has one, each worker is one.
class TWalker {
 public:
  TWalker(TSlowScan& walk, TRecordAllocator& alloc);
  virtual ~TWalker();
  TWalker(const TWalker&) = delete;
  TWalker& operator=(const TWalker&) = delete;

  // Gives an idle walker a folder (under SlowScanCrit) and wakes it.
  void Restart(const TWalkJob& job);

  TSlowScan& Walk;
  TRecordAllocator& Alloc;
  TDirLister Lister;
  std::deque<TWalkJob> Jobs;                  // back = next to list
  // Parked with nothing to do. Changed only under SlowScanCrit.
  std::atomic<bool> ThreadComplete{false};

  // Scratch reused from folder to folder.
  std::vector<PMFT_RECORD> Batch;
  std::vector<PMFT_RECORD> Descend;  // the folders of Batch to enter, in listing order
  struct TLinkName {
    PMFT_RECORD Rec;
    uint64_t Dev, Ino;
  };
  std::vector<TLinkName> Links;  // names of files with more than one link
  std::u16string Name;
  std::string Bytes;

 protected:
  friend class TSlowScan;
  // Hand-over slot: filled by Restart, emptied by the walker itself.
  std::mutex FSlotMutex;
  std::condition_variable FSlotCv;
  bool FHasJob = false;
  TWalkJob FJob;
  bool FTerminated = false;
};

// A worker of the pool: lists the folders it is given, parks in between.
class TSlowScanThread : public TWalker {
 public:
  TSlowScanThread(TSlowScan& walk, TRecordAllocator& alloc, const TWalkJob& first);
  ~TSlowScanThread() override;  // terminates and joins

  void Terminate();

 private:
  void Execute();
  std::thread FThread;
};

// The state of one walk, shared by all its threads: what `DoSlowMode` owns.
class TSlowScan {
 public:
  // `rootFd` is the root folder, open (the caller keeps it) and found at `rootPath`.
  // `forceFindFirst` walks everything with the plain method on the scanning thread
  // alone (the compatibility mode the user asks for, and the fallback after a failure).
  TSlowScan(TNTFS_FILES& store, PMFT_RECORD root, const std::string& rootPath, int rootFd,
            const TWalkExclusion* exclusion, bool forceFindFirst);
  ~TSlowScan();
  TSlowScan(const TSlowScan&) = delete;
  TSlowScan& operator=(const TSlowScan&) = delete;

  // Walks the tree below the root record. Throws when a walking thread failed (after
  // every worker has stopped); the caller then starts over.
  void Run();

  // A worker for `job`: a parked one restarted, or a new one while the pool has room;
  // nil when every worker is busy and the pool is full. Under SlowScanCrit.
  TSlowScanThread* GetSlowScanThread(const TWalkJob& job);
  // Takes part in the walk until no thread has work left, then ends every worker.
  void WaitForSlowScanThreads(TWalker& self);

  // Shared counters (the Part's totfolders, totfiles, totfoldersprocessed, totscore).
  std::atomic<uint64_t> NextRecNo{FIRST_FREE_RECNO};
  std::atomic<int64_t> totfolders{0}, totfiles{0}, totfoldersprocessed{0};
  double totscore = 0;  // under SlowScanCrit
  int MaxThreads = 16;
  // Walkers kept busy while listings wait on the device, unless the store asks otherwise:
  // a few per processor. Far more only make the kernel's own locks busier.
  static constexpr int kReadsInFlightPerProcessor = 4;
  static constexpr int kMaxReadsInFlight = 64;
  // Folders listed in a row without waiting after which the walk is taken to be warm.
  static constexpr int kWarmAfter = 256;
  // Sleeping this long while listing one folder is waiting for the device; shorter
  // sleeps are the kernel's locks, which more walkers would only make busier.
  static constexpr int64_t kDeviceWaitNs = 200000;

  // The store's OnProgress, from the scanning thread only, at most twice a second
  // unless forced; never once the walk is being abandoned.
  void ReportProgress(bool force);

 private:
  friend class TWalker;
  friend class TSlowScanThread;
  void Drain(TWalker& w);
  void ListFolder(TWalker& w, TWalkJob job);
  // 0 when the folder was listed; `cutShort` then tells whether the listing failed
  // after giving some entries. Otherwise the errno value of the failure.
  int ListWith(TWalker& w, TListMethod method, int fd, const TWalkJob& job, bool& cutShort);
  // Counts a folder that could not be read, and keeps its path while few are kept.
  void NoteUnreadable(const TMFT_RECORD& folder);
  void MakeEntry(TWalker& w, const TWalkJob& job, std::string_view name, TEntryKind kind,
                 const TEntryStat* st);
  void DiscardBatch(TWalker& w);
  void AppendBatch(TWalker& w, const TWalkJob& job);
  void PushSubfolders(TWalker& w, const TWalkJob& job, int fd);
  void OfferWork(TWalker& w);
  bool HandOff(const TWalkJob& job);
  TSlowScanThread* GetSlowScanThreadLocked(const TWalkJob& job);
  void GoIdle(TWalker& w);
  bool IsMountBelowRoot(TWalker& w, const TMFT_RECORD& folder, const TEntryStat& st);
  // After each folder: how long listing it slept (SleptBetween).
  void NoteWaiting(int64_t sleptNs);
  bool WantsMoreWalkers() const {
    return FBusy.load(std::memory_order_relaxed) < FWantBusy.load(std::memory_order_relaxed);
  }

  int OpenJob(TWalker& w, TWalkJob& job);
  int OpenBelowRoot(TWalker& w, const TMFT_RECORD& folder);
  void ReleaseRef(TDirRef* ref);
  void DropJob(TWalkJob& job) {
    ReleaseRef(job.Parent);
    job.Parent = nullptr;
  }

  bool Stopping() const;
  void Fail(const std::exception_ptr& e);
  void StopWorkers();

  TNTFS_FILES& FStore;
  PMFT_RECORD FRoot;
  int FRootFd;
  uint64_t FRootDev = 0;
  const TWalkExclusion* FExclusion;  // nil: nothing is excluded
  bool FForce;
  int FPoolLimit = 0;      // workers at most: enough for the waiting walk
  int FCpuWalkers = 1;     // busy walkers when nothing waits: one per processor
  int FWaitingWalkers = 1; // busy walkers while listings wait
  bool FAlwaysWaits = false;
  std::atomic<int> FWantBusy{1};
  std::atomic<int> FFoldersWithoutWait{0};
  std::atomic<TListMethod> FMethod{TListMethod::Getdents};
  std::unordered_set<std::string> FMountPoints;  // below the root, relative to it
  size_t FMaxMountDepth = 0;                     // most folders in one of them
  bool FMountTableRead = false;

  std::unique_ptr<TWalker> FScanWalker;
  std::atomic<int> FBusy{0};  // walkers holding work
  std::atomic<int> FIdle{0};  // walkers parked and ready for a folder
  std::atomic<bool> FPoolRoom{true};
  std::atomic<bool> FAbort{false};
  std::mutex FErrorMutex;
  std::exception_ptr FError;
  std::mutex FUnreadableMutex;

  std::atomic<int> FOpenRefs{0};
  int FRefBudget = 256;

  struct TInodeHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
      return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
  };
  std::unordered_set<std::pair<uint64_t, uint64_t>, TInodeHash> FSeenInodes;  // under the lock

  int64_t FLastReportMs = -1;
};
