#include "platform/temporary_names.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

enum : int { kFree = 0, kFilling = 1, kArmed = 2 };

struct TEntry {
  std::atomic<int> State{kFree};
  int Folder = -1;
  char Name[256] = {};
};

// A handful is plenty: every output is written by one thread, one at a time.
TEntry gEntries[16];
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// SA_RESETHAND has put the default action back; raising the signal again once this
// returns ends the process exactly as it would have ended without us.
void RemoveNamesAndDie(int sig) {
  for (TEntry& e : gEntries)
    if (e.State.load(std::memory_order_acquire) == kArmed) ::unlinkat(e.Folder, e.Name, 0);
  ::raise(sig);
}

void InstallHandlers() {
  for (int sig : kSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = RemoveNamesAndDie;
    ours.sa_flags = SA_RESETHAND;
    sigemptyset(&ours.sa_mask);
    ::sigaction(sig, &ours, nullptr);
  }
}

std::once_flag gInstalled;

}  // namespace

int RememberTemporaryName(int folderFd, const std::string& name) {
  if (name.size() >= sizeof(TEntry::Name)) return -1;
  std::call_once(gInstalled, InstallHandlers);
  for (int i = 0; i < static_cast<int>(std::size(gEntries)); ++i) {
    TEntry& e = gEntries[i];
    int expected = kFree;
    if (!e.State.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    e.Folder = folderFd;
    std::memcpy(e.Name, name.c_str(), name.size() + 1);
    e.State.store(kArmed, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetTemporaryName(int entry) {
  if (entry >= 0 && entry < static_cast<int>(std::size(gEntries)))
    gEntries[entry].State.store(kFree, std::memory_order_release);
}
