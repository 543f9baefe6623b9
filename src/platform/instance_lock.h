// The mark of a running Quorvel window: the file QuorvelMutex in the user's runtime
// folder ($XDG_RUNTIME_DIR), which every running window holds with a shared lock for as
// long as it runs. Several windows may run at once; whoever must know whether any runs
// (removing the file-manager integration, an installer) tries the lock exclusively.
// Without a runtime folder there is no safe shared place, and no mark.
#pragma once

#include <string>

class TInstanceLock {
 public:
  TInstanceLock();
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;
  bool Held() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

// The lock file's path, empty without a runtime folder.
std::string InstanceLockPath();
// Whether some window holds the mark now.
bool QuorvelInstanceRunning();
