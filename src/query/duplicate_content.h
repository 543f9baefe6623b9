// Verifying duplicate groups by content: the members of each group found by name and
// size are read and split into the sets whose contents are really equal. Only members
// of groups are read, in three stages that each read only what is still in question:
// the size on disk, then a 128-bit hash (XXH3) of the first and last 64 KiB, then a
// hash of the whole file. Names of one file (hard links) are read once. A member that
// cannot be read (gone, no permission, no longer a regular file) stays in its group and
// is reported, never guessed.
//
// The reading runs on a worker thread of its own: Start takes copies of the paths, the
// window polls the progress atomics and may Cancel, and Apply, on the main thread after
// Done, regroups the records. The worker never touches a record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/store/ntfs_files.h"

class TContentCheck {
 public:
  TContentCheck() = default;
  ~TContentCheck();
  TContentCheck(const TContentCheck&) = delete;
  TContentCheck& operator=(const TContentCheck&) = delete;

  // Collects every duplicate group of `m` with its members' paths and starts reading.
  void Start(const TNTFS_FILES_ARRAY& m);
  void Cancel() { FCancel.store(true); }
  bool Done() const { return FDone.load(); }
  // Waits for the worker (after Done or Cancel).
  void Wait();
  // Splits the groups by what was read (after Done; a cancelled check changes nothing)
  // and returns the members that could not be read.
  std::unordered_set<const TMFT_RECORD*> Apply();

  int Percent() const;
  uint64_t BytesRead() const { return FBytesRead.load(); }
  // Bytes of all members together, what reading everything would have cost.
  uint64_t MemberBytes() const { return FMemberBytes; }
  bool Cancelled() const { return FCancel.load(); }

 private:
  struct TMember {
    PMFT_RECORD Record;
    std::string Path;
    int Set = -1;  // after the check: the set of equal contents, -1 unreadable
  };
  struct TGroup {
    PDUPFILES Group;
    std::vector<TMember> Members;
  };
  void Run();
  void CheckGroup(TGroup& g);

  std::vector<TGroup> FGroups;
  uint64_t FMemberBytes = 0;
  std::atomic<uint64_t> FBytesRead{0};
  std::atomic<uint64_t> FBytesDone{0};  // of FMemberBytes, for the progress
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FDone{false};
  std::thread FWorker;
};
