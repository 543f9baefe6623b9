/*
 * Splits the monitor into an owner side and a worker. The owner side checks settings, makes the
 * root watch and delivers queued changes. The worker keeps a map from watch to relative path and a
 * list of folders still to list. Its loop alternates reading notifications with listing batches of
 * folders. Changes cross threads through a bounded queue under Lock: Push blocks while the queue
 * is full, and DeliverPending swaps the queue out and wakes it. Deactivate sets Stop under the
 * same lock, wakes both waits and joins before the worker is freed.
 */
#include "monitor/folder_mon.h"

#include <unordered_map>
#include <vector>

#include "base/name_codec.h"
#include "platform/change_notify.h"
#include "platform/dir_listing.h"
#include "platform/file_entry.h"

namespace {

// Folders listed per turn of the worker before it looks for changes again.
constexpr int kFoldersPerTurn = 256;
// How long the second half of a rename may lag behind the first in the kernel's queue.
constexpr int kRenamePairWaitMs = 10;

// True only for strict descendants: "a/b/c" is below "a/b", but "a/bc" and "a/b" itself are not,
// because the character after the prefix must be '/'.
bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

struct TFolderMon::TWorker {
  TChangeNotify Notify;
  std::string Root;  // without a trailing '/', except "/" itself
  uint32_t Kinds = 0;
  TChangeTypes Types = 0;
  bool Subfolders = true;
  // Device of the watched folder; WalkSome skips subfolders on another device.
  uint64_t RootDev = 0;
  // At least 1, because Activate turns a limit of 0 into 1.
  size_t QueueLimit = 0;
  std::function<void()> OnPending;

  // Worker's own state.
  std::unordered_map<int, std::string> Paths;  // watch -> path relative to Root
  // An empty string here stands for the root folder itself.
  std::deque<std::string> ToWalk;              // folders whose subfolders are still to watch
  bool OverflowReported = false;
  bool LimitReported = false;
  // Set when a watch failed for the limit; ReportLimit sends the notice once, after the first walk
  // ends or at once for later folders.
  bool LimitHit = false;

  std::atomic<uint64_t> Watched{0};
  std::atomic<uint64_t> Unwatched{0};
  std::atomic<bool> WalkDone{false};
  std::atomic<bool> Stop{false};

  // Shared with the owner's thread.
  std::mutex Lock;
  std::condition_variable Space;
  std::deque<TFolderItemInfo> Queue;
  std::deque<TMonitorNotice> Notices;
  // True from the first queued item or notice until DeliverPending clears it, so OnPending runs
  // once per batch rather than once per change.
  bool Signalled = false;

  std::thread Thread;

  // Root "/" with rel "a" gives "/a"; Root "/mnt" with rel "a" gives "/mnt/a"; an empty rel gives
  // Root.
  std::string FullPath(const std::string& rel) const {
    if (rel.empty()) return Root;
    return Root == "/" ? "/" + rel : Root + "/" + rel;
  }
  static std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }

  // While folders remain to list, the wait only polls (timeout 0), so reading events and walking
  // take turns; once the list is empty the walk is marked done and the loop blocks until events
  // arrive or Deactivate wakes it. Folders created later refill ToWalk and walking resumes.
  void Run() {
    std::vector<TNotifyEvent> events;
    while (!Stop.load()) {
      const bool walking = !ToWalk.empty();
      if (!walking && !WalkDone.load()) {
        WalkDone.store(true);
        ReportLimit();
      }
      // Stop is checked again after the wait, so a stop requested during it handles no more
      // events.
      if (Notify.Wait(walking ? 0 : -1) && !Stop.load()) {
        events.clear();
        Notify.Read(events);
        Handle(events);
      }
      if (walking && !Stop.load()) WalkSome();
    }
  }

  // --- watches ---------------------------------------------------------------------
  // Watches the folder (when it is on the watched file system) and queues it for a
  // look at its subfolders.
  void WatchFolder(const std::string& rel) {
    TWatchError error;
    int w = Notify.AddWatch(FullPath(rel), Kinds, error);
    if (w >= 0) {
      if (Paths.emplace(w, rel).second) Watched.fetch_add(1);
    } else if (error == TWatchError::Limit) {
      LimitHit = true;
      Unwatched.fetch_add(1);
      if (WalkDone.load()) ReportLimit();
    } else {
      return;  // gone already, or not readable: nothing below it to watch either
    }
    // A folder that hit the limit is still listed, so its subfolders are tried and counted too.
    ToWalk.push_back(rel);
  }

  // At most kFoldersPerTurn folders per call, so events are read again between batches. Each
  // folder's subfolders are collected and the listing closed before any of them is watched.
  void WalkSome() {
    TDirLister lister;
    for (int n = 0; n < kFoldersPerTurn && !ToWalk.empty() && !Stop.load(); ++n) {
      std::string rel = std::move(ToWalk.front());
      ToWalk.pop_front();
      int fd = OpenFolderPath(FullPath(rel).c_str());
      if (fd < 0) continue;
      std::vector<std::string> folders;
      if (lister.Start(fd) == 0) {
        std::string_view name;
        TEntryKind kind;
        while (lister.Next(name, kind) == 1) {
          // An Unknown kind is resolved by the Stat below.
          if (kind != TEntryKind::Folder && kind != TEntryKind::Unknown) continue;
          TEntryStat st;
          if (lister.Stat(name, st) != 0 || !st.IsFolder()) continue;
          // Other mounts below the folder are not entered, as the scan does not.
          if (st.Dev != RootDev || (st.MountRootKnown && st.MountRoot)) continue;
          folders.emplace_back(name);
        }
        lister.Finish();
      }
      CloseFolder(fd);
      for (const std::string& f : folders) WatchFolder(Join(rel, f));
    }
  }

  // Rewrites the prefix of every affected path, e.g. from "a" to "b" turns "a/c" into "b/c" and
  // leaves "ab" alone.
  void Renamed(const std::string& from, const std::string& to) {
    for (auto& [w, p] : Paths)
      if (p == from || IsBelow(p, from)) p = to + p.substr(from.size());
    for (std::string& p : ToWalk)
      if (p == from || IsBelow(p, from)) p = to + p.substr(from.size());
  }

  // Drops the watches of the whole moved subtree, keeping Watched in step with Paths.
  void MovedAway(const std::string& from) {
    for (auto it = Paths.begin(); it != Paths.end();) {
      if (it->second == from || IsBelow(it->second, from)) {
        Notify.RemoveWatch(it->first);
        Watched.fetch_sub(1);
        it = Paths.erase(it);
      } else {
        ++it;
      }
    }
  }

  // --- events ------------------------------------------------------------------------
  bool Wanted(bool isFolder) const {
    return (Types & ChangeTypeBit(isFolder ? ctDirName : ctFileName)) != 0;
  }

  void Handle(std::vector<TNotifyEvent>& events) {
    for (size_t i = 0; i < events.size(); ++i) {
      TNotifyEvent& e = events[i];
      if (e.What == TNotifyWhat::Overflow) {
        if (!OverflowReported) {
          OverflowReported = true;
          Notice({TMonitorTrouble::QueueOverflow, Watched.load(), Unwatched.load()});
        }
        continue;
      }
      auto at = Paths.find(e.Watch);
      // Events can still arrive for watches already removed by MovedAway.
      if (at == Paths.end()) continue;  // a watch already dropped
      if (e.What == TNotifyWhat::WatchGone) {
        Paths.erase(at);
        Watched.fetch_sub(1);
        continue;
      }
      if (e.Name.empty()) continue;  // about the watched folder itself
      std::string rel = Join(at->second, e.Name);
      switch (e.What) {
        case TNotifyWhat::Created:
        case TNotifyWhat::MovedTo:
          // New folders get a watch even when the owner did not ask for folder-name changes, so
          // changes inside them are seen.
          if (e.IsFolder && Subfolders) WatchFolder(rel);
          if (Wanted(e.IsFolder)) Push(rel, faNew);
          break;
        case TNotifyWhat::Removed:
          if (Wanted(e.IsFolder)) Push(rel, faRemoved);
          break;
        case TNotifyWhat::Modified:
          Push(rel, faModified);
          break;
        case TNotifyWhat::MovedFrom: {
          // When the MovedFrom is the last event read, the worker waits up to kRenamePairWaitMs
          // for its MovedTo; Read then appends to the vector rather than replacing it.
          if (i + 1 == events.size() && Notify.Wait(kRenamePairWaitMs)) Notify.Read(events);
          TNotifyEvent& e1 = events[i];  // the vector may have grown
          TNotifyEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
          // A rename pairs only with the very next event, with the same cookie and a known watch;
          // otherwise it counts as a move out of the tree.
          auto to = next && next->What == TNotifyWhat::MovedTo && next->Cookie == e1.Cookie
                        ? Paths.find(next->Watch)
                        : Paths.end();
          if (to != Paths.end()) {
            std::string newRel = Join(to->second, next->Name);
            if (e1.IsFolder) Renamed(rel, newRel);
            if (Wanted(e1.IsFolder)) {
              Push(rel, faRenamedOld);
              Push(newRel, faRenamedNew);
            }
            // Skips the MovedTo just consumed.
            ++i;
          } else {
            // Moved out of the watched tree (to the Trash, say): gone from here.
            if (e1.IsFolder) MovedAway(rel);
            if (Wanted(e1.IsFolder)) Push(rel, faRemoved);
          }
          break;
        }
        default:
          break;
      }
      if (Stop.load()) return;
    }
  }

  void ReportLimit() {
    if (LimitHit && !LimitReported) {
      LimitReported = true;
      Notice({TMonitorTrouble::WatchLimit, Watched.load(), Unwatched.load()});
    }
  }

  void Push(const std::string& rel, TFolderAction action) {
    std::unique_lock<std::mutex> l(Lock);
    // Blocks while the owner is behind; DeliverPending and Deactivate both notify Space.
    Space.wait(l, [&] { return Queue.size() < QueueLimit || Stop.load(); });
    if (Stop.load()) return;
    Queue.push_back({NameFromBytes(rel), action});
    Signal(l);
  }

  void Notice(const TMonitorNotice& n) {
    std::unique_lock<std::mutex> l(Lock);
    Notices.push_back(n);
    Signal(l);
  }

  // Unlocks before OnPending, so the callback runs without Lock held.
  void Signal(std::unique_lock<std::mutex>& l) {
    if (Signalled) return;
    Signalled = true;
    l.unlock();
    if (OnPending) OnPending();
  }
};

TFolderMon::TFolderMon() = default;

TFolderMon::~TFolderMon() { Deactivate(); }

// Setting the same value is allowed while active; only a real change raises.
void TFolderMon::SetFolder(const std::string& folder) {
  if (folder == FFolder) return;
  if (IsActive())
    throw EFolderMon(
        "Currently still actively monitoring a folder. Please deactivate before changing monitored "
        "folder.");
  FFolder = folder;
}

void TFolderMon::SetMonitoredChanges(TChangeTypes types) {
  if (types == FMonitoredChanges) return;
  if (IsActive()) throw EFolderMon("The monitor must be deactivated before changing the monitored event(s)");
  FMonitoredChanges = types;
}

void TFolderMon::SetMonitorSubFolders(bool on) {
  if (on == FMonitorSubFolders) return;
  if (IsActive()) throw EFolderMon("Please deactivate the monitor first");
  FMonitorSubFolders = on;
}

void TFolderMon::Activate() {
  if (IsActive()) return;
  if (FMonitoredChanges == 0) throw EFolderMon("Please specify event(s) to be monitored");
  std::string root = FFolder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty() || FileKindOf(root) != TFileKind::Folder)
    throw EFolderMon("Please supply valid/existing folder");

  std::unique_ptr<TWorker> w;
  // Creating the worker creates its notification instance, whose failure arrives as runtime_error
  // and is rethrown as EFolderMon.
  try {
    w = std::make_unique<TWorker>();
  } catch (const std::runtime_error& e) {
    throw EFolderMon(e.what());
  }
  w->Root = root;
  w->Types = FMonitoredChanges;
  w->Subfolders = FMonitorSubFolders;
  w->QueueLimit = FQueueLimit ? FQueueLimit : 1;
  w->OnPending = OnPending;
  // New folders must be seen to be watched, whatever the owner asked for.
  w->Kinds = FMonitorSubFolders ? uint32_t{nkNames} : 0u;
  if (FMonitoredChanges & (ChangeTypeBit(ctFileName) | ChangeTypeBit(ctDirName))) w->Kinds |= nkNames;
  if (FMonitoredChanges & (ChangeTypeBit(ctAttr) | ChangeTypeBit(ctCreationTime) | ChangeTypeBit(ctSecurityAttr)))
    w->Kinds |= nkAttributes;
  if (FMonitoredChanges & (ChangeTypeBit(ctSize) | ChangeTypeBit(ctLastWriteTime))) w->Kinds |= nkWrites;
  if (FMonitoredChanges & ChangeTypeBit(ctLastAccessTime)) w->Kinds |= nkAccess;

  // The folder itself is watched before Activate returns, so a change made right after
  // is seen; its subfolders follow on the worker.
  int fd = OpenFolderPath(root.c_str());
  TEntryStat st;
  if (fd < 0 || StatOpenFolder(fd, st) != 0) {
    if (fd >= 0) CloseFolder(fd);
    throw EFolderMon("Please supply valid/existing folder");
  }
  CloseFolder(fd);
  w->RootDev = st.Dev;
  TWatchError error;
  int rootWatch = w->Notify.AddWatch(root, w->Kinds, error);
  if (rootWatch < 0)
    throw EFolderMon(error == TWatchError::Limit ? "The limit of watched folders is reached"
                                                 : "Please supply valid/existing folder");
  w->Paths.emplace(rootWatch, std::string());
  w->Watched.store(1);
  // Queues the root (empty path) so the worker watches its subfolders.
  if (FMonitorSubFolders) w->ToWalk.emplace_back();
  TWorker* raw = w.get();
  // The raw pointer stays valid because Deactivate joins the thread before freeing the worker.
  w->Thread = std::thread([raw] { raw->Run(); });
  FWorker = std::move(w);
  if (OnActivated) OnActivated(*this);
}

void TFolderMon::Deactivate() {
  if (!IsActive()) return;
  {
    // Stop is set under Lock so a Push about to wait on Space cannot miss it.
    std::lock_guard<std::mutex> l(FWorker->Lock);
    FWorker->Stop.store(true);
  }
  FWorker->Space.notify_all();
  FWorker->Notify.Wake();
  FWorker->Thread.join();
  // Freeing the worker closes the notification instance and, with it, every watch.
  FWorker.reset();  // closes the notification instance and with it every watch
  if (OnDeactivated) OnDeactivated(*this);
}

// Takes everything queued in one swap under the lock and clears Signalled, so the next push calls
// OnPending again; then wakes a blocked Push. Notices go out before changes. After each handler it
// checks that FWorker is still this worker, because a handler may deactivate the monitor. Returns
// only the changes handed out.
size_t TFolderMon::DeliverPending() {
  TWorker* w = FWorker.get();
  if (!w) return 0;
  std::deque<TFolderItemInfo> items;
  std::deque<TMonitorNotice> notices;
  {
    std::lock_guard<std::mutex> l(w->Lock);
    items.swap(w->Queue);
    notices.swap(w->Notices);
    w->Signalled = false;
  }
  w->Space.notify_all();
  for (const TMonitorNotice& n : notices) {
    if (FWorker.get() != w) return 0;
    if (OnTrouble) OnTrouble(*this, n);
  }
  size_t delivered = 0;
  for (const TFolderItemInfo& item : items) {
    // A handler that deactivated the monitor ends the delivery of its changes.
    if (FWorker.get() != w) break;
    if (OnFolderChange) OnFolderChange(*this, item);
    ++delivered;
  }
  return delivered;
}

// Atomics, so the worker's counts can be read while it runs.
uint64_t TFolderMon::WatchedFolders() const { return FWorker ? FWorker->Watched.load() : 0; }
uint64_t TFolderMon::UnwatchedFolders() const { return FWorker ? FWorker->Unwatched.load() : 0; }
bool TFolderMon::AllFoldersTried() const { return FWorker && FWorker->WalkDone.load(); }
