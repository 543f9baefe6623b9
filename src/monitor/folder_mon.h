// TFolderMon watches one folder, with all its subfolders when asked, for changes made by
// anyone on the machine, and reports each change one at a time on the thread that owns
// it (the window's).
//
// How it works: Activate watches the folder itself at once and starts a worker. The
// worker blocks in the platform's change notification (one watch per folder) together
// with a wake-up descriptor, so Deactivate returns at once and closes every watch. The
// subfolders' watches are added on the worker a few hundred at a time between reads, so
// a tree of a million entries never holds up the caller; folders created later are
// watched as they appear, other mounts below the folder are not entered.
//
// Threading: the worker turns notifications into TFolderItemInfo values and queues them;
// when the queue goes from empty to not empty it calls OnPending (on the worker). The
// owner's thread then calls DeliverPending, which calls OnFolderChange for each queued
// change in order. A queue that grows past its limit makes the worker wait for the owner,
// so a slow owner leaves the changes in the kernel's queue, as with a blocking delivery.
// Every other member is for the owner's thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

enum TChangeType : uint8_t {
  ctFileName,
  ctDirName,
  ctAttr,
  ctSize,
  ctLastWriteTime,
  ctLastAccessTime,
  ctCreationTime,
  ctSecurityAttr,
};
// A set of TChangeType, one bit each (bit n for the type of value n).
using TChangeTypes = uint8_t;
constexpr TChangeTypes ChangeTypeBit(TChangeType t) { return static_cast<TChangeTypes>(1u << t); }
// File name, folder name, attributes, size and last write: what the window watches.
constexpr TChangeTypes kResultChangeTypes = 31;

enum TFolderAction : uint8_t { faNew, faRemoved, faModified, faRenamedOld, faRenamedNew };

struct TFolderItemInfo {
  // The changed item's path relative to the watched folder, '/'-separated, decoded as the
  // store decodes names (bytes that are not UTF-8 survive as escapes).
  std::u16string Name;
  TFolderAction Action = faModified;
};

// Trouble that makes the monitor see less than it should; each kind is reported once per
// activation.
enum class TMonitorTrouble : uint8_t {
  QueueOverflow,  // the kernel's queue overflowed: some changes were lost
  WatchLimit,     // the per-user watch limit was reached: some folders are not watched
};
struct TMonitorNotice {
  TMonitorTrouble Trouble;
  uint64_t Watched = 0;     // folders watched when it was reported
  uint64_t NotWatched = 0;  // folders found that could not be watched (WatchLimit)
};

// Wrong settings or use; what() is the English message.
class EFolderMon : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFolderMon;
using TFolderChangeEvent = std::function<void(TFolderMon& Sender, const TFolderItemInfo& AFolderItem)>;

class TFolderMon {
 public:
  TFolderMon();
  ~TFolderMon();  // deactivates (OnDeactivated runs)
  TFolderMon(const TFolderMon&) = delete;
  TFolderMon& operator=(const TFolderMon&) = delete;

  // The watched folder. Changing it while active raises.
  const std::string& Folder() const { return FFolder; }
  void SetFolder(const std::string& folder);
  TChangeTypes MonitoredChanges() const { return FMonitoredChanges; }
  void SetMonitoredChanges(TChangeTypes types);
  bool MonitorSubFolders() const { return FMonitorSubFolders; }
  void SetMonitorSubFolders(bool on);

  bool IsActive() const { return FWorker != nullptr; }
  void SetIsActive(bool on) { on ? Activate() : Deactivate(); }
  void Activate();
  void Deactivate();

  // Owner's thread, in order of the changes.
  TFolderChangeEvent OnFolderChange;
  std::function<void(TFolderMon& Sender, const TMonitorNotice& notice)> OnTrouble;
  std::function<void(TFolderMon& Sender)> OnActivated, OnDeactivated;
  // Worker thread: changes are waiting; have the owner's thread call DeliverPending.
  // Set before Activate.
  std::function<void()> OnPending;

  // Hands every queued change and notice to the events; returns how many changes.
  size_t DeliverPending();

  // What the worker has done so far (any thread).
  uint64_t WatchedFolders() const;
  uint64_t UnwatchedFolders() const;
  // The first walk over the subfolders has ended (every folder found was tried).
  bool AllFoldersTried() const;

  // How many changes may wait for the owner before the worker stops reading.
  void SetQueueLimit(size_t limit) { FQueueLimit = limit; }

 private:
  struct TWorker;
  std::string FFolder;
  TChangeTypes FMonitoredChanges = 0;
  bool FMonitorSubFolders = true;
  size_t FQueueLimit = 1u << 16;
  std::unique_ptr<TWorker> FWorker;
};
