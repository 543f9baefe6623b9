// Change notification for folders over inotify: one instance holds a watch per folder
// (the kernel has no recursive watch), and a wake-up descriptor lets another thread end
// a blocked Wait at once. Events come back decoded into plain values, so nothing above
// this file sees the kernel's record layout or its flags.
//
// Threading: one thread reads and adds watches; only Wake may be called from others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What to watch for; several may be combined.
enum TNotifyKinds : uint32_t {
  nkNames = 1u << 0,     // entries created, removed or renamed in the folder
  nkAttributes = 1u << 1,
  nkWrites = 1u << 2,    // file contents written (size and last-write time)
  nkAccess = 1u << 3,
};

enum class TNotifyWhat : uint8_t {
  Created,
  Removed,
  Modified,     // contents or attributes
  MovedFrom,    // the first half of a rename (joined to its MovedTo by Cookie)
  MovedTo,
  WatchGone,    // the watch ended: its folder was removed or unmounted
  Overflow,     // the kernel's queue overflowed; changes were lost (Watch is -1)
};

struct TNotifyEvent {
  int Watch = -1;
  TNotifyWhat What = TNotifyWhat::Modified;
  bool IsFolder = false;
  uint32_t Cookie = 0;
  std::string Name;  // the entry's name in the watched folder, as bytes; empty for itself
};

// Why a watch could not be added.
enum class TWatchError : uint8_t { None, Limit, Gone, Other };

class TChangeNotify {
 public:
  // Throws std::runtime_error with the system's reason when no instance can be made
  // (the per-user instance limit, for one).
  TChangeNotify();
  ~TChangeNotify();
  TChangeNotify(const TChangeNotify&) = delete;
  TChangeNotify& operator=(const TChangeNotify&) = delete;

  // Watches the folder at `path` (never through a final symbolic link). Returns the
  // watch number, or -1 with `error` set. Watching a folder twice returns one number.
  int AddWatch(const std::string& path, uint32_t kinds, TWatchError& error);
  void RemoveWatch(int watch);

  // Waits up to `timeoutMs` (-1: without end) for events or a Wake. True when events
  // are waiting; false on a wake-up, a time-out or an error.
  bool Wait(int timeoutMs);
  // Ends the current or next Wait at once (any thread; stays signalled until
  // ClearWake).
  void Wake();
  void ClearWake();
  // Reads what is waiting, up to one buffer of events, without blocking, and appends
  // it to `out`.
  void Read(std::vector<TNotifyEvent>& out);

 private:
  int FFd = -1;
  int FWakeFd = -1;
  std::vector<char> FBuffer;
};

// How many watches this user may hold in all (the kernel's per-user limit); 0 when it
// cannot be read.
uint64_t WatchLimitPerUser();
