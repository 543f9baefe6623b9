#include "engine/walk/parallel_walk.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "engine/store/record_compare.h"
#include "engine/walk/entry_record.h"
#include "platform/mount_scope.h"
#include "platform/processors.h"

namespace {

constexpr int kProgressIntervalMs = 500;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Most names are ASCII; those skip the general decoder and its allocation.
void DecodeName(std::string_view bytes, std::u16string& out) {
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      out = NameFromBytes(bytes);
      return;
    }
    out[i] = c;
  }
}

void EncodeName(const TMFT_RECORD& r, std::string& out) {
  const uint32_t n = NameLength(r);
  out.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (r.Filename[i] >= 0x80) {
      out = NameToBytes(std::u16string_view(r.Filename, n));
      return;
    }
    out[i] = static_cast<char>(r.Filename[i]);
  }
}

TListMethod NextMethod(TListMethod m) {
  return m == TListMethod::Getdents ? TListMethod::Readdir : TListMethod::Plain;
}

}  // namespace

// --- walkers -----------------------------------------------------------------------

TWalker::TWalker(TSlowScan& walk, TRecordAllocator& alloc) : Walk(walk), Alloc(alloc) {}

TWalker::~TWalker() {
  for (TWalkJob& j : Jobs) Walk.DropJob(j);
}

void TWalker::Restart(const TWalkJob& job) {
  {
    std::lock_guard<std::mutex> g(FSlotMutex);
    FJob = job;
    FHasJob = true;
  }
  ThreadComplete.store(false);
  FSlotCv.notify_one();
}

TSlowScanThread::TSlowScanThread(TSlowScan& walk, TRecordAllocator& alloc, const TWalkJob& first)
    : TWalker(walk, alloc) {
  FJob = first;
  FHasJob = true;
  FThread = std::thread(&TSlowScanThread::Execute, this);
}

void TSlowScanThreadDeleter::operator()(TSlowScanThread* t) const { delete t; }

TSlowScanThread::~TSlowScanThread() {
  Terminate();
  if (FThread.joinable()) FThread.join();
}

void TSlowScanThread::Terminate() {
  {
    std::lock_guard<std::mutex> g(FSlotMutex);
    FTerminated = true;
  }
  FSlotCv.notify_one();
}

void TSlowScanThread::Execute() {
  for (;;) {
    {
      std::unique_lock<std::mutex> l(FSlotMutex);
      FSlotCv.wait(l, [this] { return FHasJob || FTerminated; });
      if (!FHasJob) return;
      Jobs.push_back(FJob);
      FHasJob = false;
    }
    try {
      Walk.Drain(*this);
    } catch (...) {
      // The walk starts over without this attempt; make every thread stop soon.
      Walk.Fail(std::current_exception());
      Walk.DiscardBatch(*this);
      for (TWalkJob& j : Jobs) Walk.DropJob(j);
      Jobs.clear();
    }
    Walk.GoIdle(*this);
  }
}

// --- the walk ----------------------------------------------------------------------

TSlowScan::TSlowScan(TNTFS_FILES& store, PMFT_RECORD root, const std::string& rootPath, int rootFd,
                     const TWalkExclusion* exclusion, bool forceFindFirst)
    : FStore(store), FRoot(root), FRootFd(rootFd), FExclusion(exclusion), FForce(forceFindFirst) {
  TEntryStat rootStat;
  if (StatOpenFolder(rootFd, rootStat) == 0) FRootDev = rootStat.Dev;
  TMountScope scope = MountScopeOf(rootPath);
  FMountTableRead = scope.TableRead;
  FMountPoints = std::move(scope.MountPointsBelow);
  for (const std::string& m : FMountPoints)
    FMaxMountDepth = std::max<size_t>(FMaxMountDepth, 1 + std::count(m.begin(), m.end(), '/'));
  MaxThreads = scope.RootOnNetwork ? 9999 : 16;
  const int processors = store.SlowScanProcessors > 0 ? store.SlowScanProcessors : UsableProcessorCount();
  const int cpuWorkers = FForce ? 0 : std::max(0, std::min(MaxThreads, processors - 1));
  FCpuWalkers = FWaitingWalkers = cpuWorkers + 1;
  // One processor (or the plain mode) means one thread, waiting or not.
  if (cpuWorkers > 0) {
    const int inFlight = store.SlowScanReadsInFlight > 0
                             ? store.SlowScanReadsInFlight
                             : std::min(kMaxReadsInFlight, processors * kReadsInFlightPerProcessor);
    FWaitingWalkers = std::max(FCpuWalkers, inFlight);
  }
  FAlwaysWaits = store.SlowScanAlwaysWaits;
  FWantBusy.store(FAlwaysWaits ? FWaitingWalkers : FCpuWalkers);
  FPoolLimit = FWaitingWalkers - 1;
  FPoolRoom.store(FPoolLimit > 0);
  // Descriptors kept open for waiting subfolders; beyond them, folders are opened from
  // the root.
  FRefBudget = FolderDescriptorBudget();
  if (FForce) FMethod.store(TListMethod::Plain);
}

TSlowScan::~TSlowScan() { StopWorkers(); }

bool TSlowScan::Stopping() const { return FAbort.load(std::memory_order_relaxed) || FStore.Cancelled(); }

void TSlowScan::Fail(const std::exception_ptr& e) {
  std::lock_guard<std::mutex> g(FErrorMutex);
  if (!FError) FError = e;
  FAbort.store(true);
}

void TSlowScan::Run() {
  FScanWalker = std::make_unique<TWalker>(*this, FStore.NewWalkAllocator());
  FBusy.store(1);
  FScanWalker->Jobs.push_back({FRoot, nullptr, 1.0});
  try {
    Drain(*FScanWalker);
    WaitForSlowScanThreads(*FScanWalker);
  } catch (...) {
    Fail(std::current_exception());
    DiscardBatch(*FScanWalker);
    for (TWalkJob& j : FScanWalker->Jobs) DropJob(j);
    FScanWalker->Jobs.clear();
    // Every worker has to stop before anyone touches the store again. With the walk
    // aborted nothing reports progress, so this cannot throw again.
    WaitForSlowScanThreads(*FScanWalker);
  }
  if (FError) std::rethrow_exception(FError);
}

void TSlowScan::Drain(TWalker& w) {
  const bool scanningThread = &w == FScanWalker.get();
  while (!w.Jobs.empty()) {
    TWalkJob job = w.Jobs.back();
    w.Jobs.pop_back();
    if (Stopping()) {
      DropJob(job);
      continue;
    }
    ListFolder(w, job);
    OfferWork(w);
    if (scanningThread) ReportProgress(false);
  }
}

void TSlowScan::ListFolder(TWalker& w, TWalkJob job) {
  const TThreadWaits waitsBefore = ThreadWaits();
  const int fd = OpenJob(w, job);
  if (fd < 0) {
    // Unreadable, vanished, or replaced by a file or a link since it was listed: it
    // stays an empty folder and the walk goes on. Only the first is worth telling.
    const int err = errno;
    if (err != ENOENT && err != ENOTDIR && err != ELOOP) NoteUnreadable(*job.Folder);
    AppendBatch(w, job);
    totfoldersprocessed.fetch_add(1);
    return;
  }
  TListMethod method = FMethod.load(std::memory_order_relaxed);
  bool unreadable = false;
  for (;;) {
    bool cutShort = false;
    const int err = ListWith(w, method, fd, job, cutShort);
    if (err == 0) {
      unreadable = cutShort;
      break;
    }
    DiscardBatch(w);
    if (err == ENOSYS) {
      // The method does not work on this system at all: stop trying it.
      TListMethod expected = method;
      FMethod.compare_exchange_strong(expected, NextMethod(method));
    }
    if (method == TListMethod::Plain) {  // nothing works here: the folder stays empty
      unreadable = true;
      break;
    }
    method = NextMethod(method);
  }
  NoteWaiting(SleptBetween(waitsBefore, ThreadWaits()));
  if (unreadable) NoteUnreadable(*job.Folder);
  AppendBatch(w, job);
  PushSubfolders(w, job, fd);
  totfoldersprocessed.fetch_add(1);
}

int TSlowScan::ListWith(TWalker& w, TListMethod method, int fd, const TWalkJob& job, bool& cutShort) {
  if (w.Lister.Method() != method) w.Lister.SetMethod(method);
  if (const int err = w.Lister.Start(fd)) return err;
  std::string_view name;
  TEntryKind kind = TEntryKind::Unknown;
  TEntryStat st;
  bool listed = false;
  while (!Stopping()) {
    const int r = w.Lister.Next(name, kind);
    if (r == 0) break;
    if (r < 0) {
      w.Lister.Finish();
      // A listing that failed before giving anything is retried another way; one that
      // failed half-way keeps what it gave (retrying would list those entries twice).
      cutShort = listed;
      return listed ? 0 : -r;
    }
    const int err = w.Lister.Stat(name, st);
    if (err == ENOSYS) {
      w.Lister.Finish();
      return ENOSYS;
    }
    listed = true;
    if (err == ENOENT) continue;  // removed between listing and looking
    MakeEntry(w, job, name, kind, err == 0 ? &st : nullptr);
  }
  w.Lister.Finish();
  return 0;
}

void TSlowScan::MakeEntry(TWalker& w, const TWalkJob& job, std::string_view name,
                          TEntryKind kind, const TEntryStat* st) {
  PMFT_RECORD r = w.Alloc.NewRecord();
  r->ParentMFTRec = job.Folder;
  DecodeName(name, w.Name);
  r->Filename = w.Alloc.NewName(w.Name.data(), w.Name.size());
  r->FilenameLen = static_cast<uint8_t>(std::min<size_t>(w.Name.size(), 255));

  DescribeEntry(*r, name, kind, st);
  const bool folder = r->IsFolder();

  if (FExclusion && FExclusion->Excluded(*r)) {
    // Dropped before it reaches the store; a folder's content is never listed.
    w.Alloc.FreeName(r->Filename, w.Name.size());
    w.Alloc.DisposeRecord(r);
    return;
  }
  w.Batch.push_back(r);
  if (st && !folder && st->Nlink > 1) w.Links.push_back({r, st->Dev, st->Ino});
  if (folder && st && !IsMountBelowRoot(w, *r, *st)) w.Descend.push_back(r);
}

void TSlowScan::NoteUnreadable(const TMFT_RECORD& folder) {
  if (Stopping()) return;  // a cancelled walk is incomplete anyway
  std::lock_guard<std::mutex> g(FUnreadableMutex);
  TUnreadableFolders& u = FStore.UnreadableFolders;
  u.Add(u.WantsPath() ? FStore.GetFullPath(&folder) : std::u16string());
}

bool TSlowScan::IsMountBelowRoot(TWalker& w, const TMFT_RECORD& folder, const TEntryStat& st) {
  if (st.MountRootKnown) return st.MountRoot;
  if (!FMountTableRead) return st.Dev != FRootDev;
  if (FMountPoints.empty()) return false;
  // The folder's path below the root, as the mount table spells it; nothing deeper than
  // the deepest mount point can be one.
  std::vector<const TMFT_RECORD*> chain;
  for (const TMFT_RECORD* p = &folder; p && p != FRoot; p = p->ParentMFTRec) {
    if (chain.size() == FMaxMountDepth) return false;
    chain.push_back(p);
  }
  std::string rel;
  for (size_t i = chain.size(); i-- > 0;) {
    EncodeName(*chain[i], w.Bytes);
    rel += w.Bytes;
    if (i) rel += '/';
  }
  return FMountPoints.count(rel) != 0;
}

void TSlowScan::DiscardBatch(TWalker& w) {
  for (PMFT_RECORD r : w.Batch) {
    w.Alloc.FreeName(r->Filename, NameLength(*r));
    w.Alloc.DisposeRecord(r);
  }
  w.Batch.clear();
  w.Descend.clear();
  w.Links.clear();
}

void TSlowScan::AppendBatch(TWalker& w, const TWalkJob& job) {
  const size_t n = w.Batch.size();
  const int64_t folders = static_cast<int64_t>(
      std::count_if(w.Batch.begin(), w.Batch.end(), [](PMFT_RECORD r) { return r->IsFolder(); }));
  // Siblings go into the store in name order: numbering the tree by name afterwards
  // then finds every folder's children sorted, and the sorting has been done here, on
  // all walking threads at once, instead of on one thread after the walk.
  std::sort(w.Batch.begin(), w.Batch.end(), TRecordLess{CompareByName});
  TFairLock lock(FStore.SlowScanCrit);
  const uint64_t base = NextRecNo.fetch_add(n);
  for (size_t i = 0; i < n; ++i) {
    PMFT_RECORD r = w.Batch[i];
    r->RecNo = base + i;
    FStore.AddToFileList(r);
    if (r->IsFolder()) FStore.AddToDirList(r);
  }
  // Every name of a file after the first one seen carries the allocation only once.
  for (const auto& l : w.Links)
    if (!FSeenInodes.emplace(l.Dev, l.Ino).second) l.Rec->DoNotCountFlag = true;
  totfolders.fetch_add(folders, std::memory_order_relaxed);
  totfiles.fetch_add(static_cast<int64_t>(n) - folders, std::memory_order_relaxed);
  if (w.Descend.empty()) totscore += job.Score;
}

void TSlowScan::PushSubfolders(TWalker& w, const TWalkJob& job, int fd) {
  const size_t k = w.Descend.size();
  if (k == 0 || Stopping()) {
    CloseFolder(fd);
  } else {
    TDirRef* ref = nullptr;
    if (FOpenRefs.load(std::memory_order_relaxed) < FRefBudget) {
      ref = new TDirRef{fd, {static_cast<int>(k)}};
      FOpenRefs.fetch_add(1, std::memory_order_relaxed);
    } else {
      CloseFolder(fd);  // too many open already: these subfolders are opened from the root
    }
    const double share = job.Score / static_cast<double>(k);
    // Pushed last to first, so that they are listed in the order they were found.
    for (size_t i = k; i-- > 0;) {
      PMFT_RECORD sub = w.Descend[i];
      w.Jobs.push_back({sub, ref, share});
    }
  }
  w.Batch.clear();
  w.Descend.clear();
  w.Links.clear();
}

// --- sharing the work --------------------------------------------------------------

void TSlowScan::NoteWaiting(int64_t sleptNs) {
  if (FWaitingWalkers == FCpuWalkers) return;
  // A folder whose listing was preempted tells nothing either way.
  if (sleptNs < 0 && !FAlwaysWaits) return;
  if (sleptNs >= kDeviceWaitNs || FAlwaysWaits) {
    FFoldersWithoutWait.store(0, std::memory_order_relaxed);
    if (FWantBusy.load(std::memory_order_relaxed) != FWaitingWalkers)
      FWantBusy.store(FWaitingWalkers, std::memory_order_relaxed);
  } else if (FFoldersWithoutWait.fetch_add(1, std::memory_order_relaxed) + 1 == kWarmAfter) {
    FWantBusy.store(FCpuWalkers, std::memory_order_relaxed);
  }
}

void TSlowScan::OfferWork(TWalker& w) {
  // Only while this thread has more than it is about to list, and somebody could use it.
  while (w.Jobs.size() > 1 && WantsMoreWalkers() &&
         (FIdle.load(std::memory_order_relaxed) > 0 || FPoolRoom.load(std::memory_order_relaxed))) {
    // The shallowest folder is likely the biggest piece of work.
    if (!HandOff(w.Jobs.front())) break;
    w.Jobs.pop_front();
  }
}

bool TSlowScan::HandOff(const TWalkJob& job) {
  TFairLock lock(FStore.SlowScanCrit);
  if (!WantsMoreWalkers()) return false;
  if (FScanWalker->ThreadComplete.load() && !Stopping()) {
    // The scanning thread is waiting for the others: give it work back.
    FIdle.fetch_sub(1);
    FBusy.fetch_add(1);
    FScanWalker->Restart(job);
    return true;
  }
  return GetSlowScanThreadLocked(job) != nullptr;
}

TSlowScanThread* TSlowScan::GetSlowScanThread(const TWalkJob& job) {
  TFairLock lock(FStore.SlowScanCrit);
  return GetSlowScanThreadLocked(job);
}

TSlowScanThread* TSlowScan::GetSlowScanThreadLocked(const TWalkJob& job) {
  for (auto& t : FStore.SlowScanThreads) {
    if (t->ThreadComplete.load()) {
      FIdle.fetch_sub(1);
      FBusy.fetch_add(1);
      t->Restart(job);
      return t.get();
    }
  }
  auto& pool = FStore.SlowScanThreads;
  if (static_cast<int>(pool.size()) >= FPoolLimit) return nullptr;
  // Whatever can fail comes first, so that a failure leaves the counts as they were.
  // The new worker cannot finish its folder before this lock is released.
  pool.reserve(pool.size() + 1);
  TRecordAllocator& alloc = FStore.NewWalkAllocator();
  pool.emplace_back(new TSlowScanThread(*this, alloc, job));
  FBusy.fetch_add(1);
  if (static_cast<int>(pool.size()) >= FPoolLimit) FPoolRoom.store(false);
  return pool.back().get();
}

void TSlowScan::GoIdle(TWalker& w) {
  TFairLock lock(FStore.SlowScanCrit);
  if (w.ThreadComplete.load()) return;
  w.ThreadComplete.store(true);
  FIdle.fetch_add(1);
  if (FBusy.fetch_sub(1) == 1 && &w != FScanWalker.get()) {
    // The last one with work: the scanning thread can finish the walk.
    { std::lock_guard<std::mutex> g(FScanWalker->FSlotMutex); }
    FScanWalker->FSlotCv.notify_one();
  }
}

void TSlowScan::WaitForSlowScanThreads(TWalker& self) {
  GoIdle(self);
  for (;;) {
    bool got = false;
    {
      std::unique_lock<std::mutex> l(self.FSlotMutex);
      self.FSlotCv.wait_for(l, std::chrono::milliseconds(50),
                            [&] { return self.FHasJob || FBusy.load() == 0; });
      if (self.FHasJob) {
        self.Jobs.push_back(self.FJob);
        self.FHasJob = false;
        got = true;
      }
    }
    if (got) {
      Drain(self);
      GoIdle(self);
      continue;
    }
    if (FBusy.load() == 0) break;
    ReportProgress(false);
  }
  StopWorkers();
}

void TSlowScan::StopWorkers() {
  decltype(FStore.SlowScanThreads) pool;
  {
    TFairLock lock(FStore.SlowScanCrit);
    pool.swap(FStore.SlowScanThreads);
    FPoolRoom.store(false);
  }
  pool.clear();  // each worker is parked: terminate it and wait for it to end
}

void TSlowScan::ReportProgress(bool force) {
  if (!FStore.OnProgress || FAbort.load()) return;
  const int64_t now = NowMs();
  if (!force && FLastReportMs >= 0 && now - FLastReportMs < kProgressIntervalMs) return;
  FLastReportMs = now;
  double score;
  {
    TFairLock lock(FStore.SlowScanCrit);
    score = totscore;
  }
  const int percent = std::clamp(static_cast<int>(score * 100), 0, 100);
  FStore.OnProgress(FStore.index, percent, totfiles.load(), totfolders.load());
}

// --- opening folders ---------------------------------------------------------------

int TSlowScan::OpenJob(TWalker& w, TWalkJob& job) {
  if (job.Parent) {
    EncodeName(*job.Folder, w.Bytes);
    const int fd = OpenFolderAt(job.Parent->Fd, w.Bytes.c_str());
    const int err = errno;
    DropJob(job);
    errno = err;
    return fd;
  }
  if (job.Folder == FRoot) return OpenFolderAt(FRootFd, ".");
  return OpenBelowRoot(w, *job.Folder);
}

// Down from the root one folder at a time, each looked up in the one above without
// following links: a path handed to the system in one piece would go through any link
// swapped in for a folder on the way, and may be longer than the system accepts.
int TSlowScan::OpenBelowRoot(TWalker& w, const TMFT_RECORD& folder) {
  std::vector<const TMFT_RECORD*> chain;
  for (const TMFT_RECORD* p = &folder; p && p != FRoot; p = p->ParentMFTRec) chain.push_back(p);
  int fd = FRootFd;
  for (size_t i = chain.size(); i-- > 0 && fd >= 0;) {
    EncodeName(*chain[i], w.Bytes);
    const int next = OpenFolderAt(fd, w.Bytes.c_str(), /*pathOnly=*/i != 0);
    const int err = errno;
    if (fd != FRootFd) CloseFolder(fd);
    fd = next;
    errno = err;
  }
  return fd;
}

void TSlowScan::ReleaseRef(TDirRef* ref) {
  if (ref && ref->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    CloseFolder(ref->Fd);
    FOpenRefs.fetch_sub(1, std::memory_order_relaxed);
    delete ref;
  }
}
