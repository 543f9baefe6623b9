/*
 * Watches a bus folder, and each bus folder in it, through one non-blocking inotify descriptor for
 * entries that are created, deleted or moved. Changed drains all pending events and reports
 * whether any concerned a node or overflowed. It also adds a watch for each folder that newly
 * appears at the top. Without a top watch the descriptor is closed, and Changed returns false.
 */
#include "platform/usb_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

TUsbDeviceWatch::TUsbDeviceWatch(std::string busFolder) : FBusFolder(std::move(busFolder)) {
  FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd < 0) return;
  FTop = ::inotify_add_watch(FFd, FBusFolder.c_str(), kNodeEvents | IN_ONLYDIR);
  if (FTop < 0) {
    ::close(FFd);
    FFd = -1;
    return;
  }
  if (DIR* dir = ::opendir(FBusFolder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') WatchBus(FBusFolder + "/" + e->d_name);
    ::closedir(dir);
  }
}

TUsbDeviceWatch::~TUsbDeviceWatch() {
  if (FFd >= 0) ::close(FFd);
}

void TUsbDeviceWatch::WatchBus(const std::string& folder) {
  // Anything but a folder is refused by IN_ONLYDIR, which is all the check needed.
  (void)::inotify_add_watch(FFd, folder.c_str(), kNodeEvents | IN_ONLYDIR);
}

bool TUsbDeviceWatch::Changed() {
  if (FFd < 0) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more for now
    // Each record is a header followed by event.len name bytes, so the offset advances by both.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        changed = true;  // something happened; the list is read again anyway
        continue;
      }
      if (!(event.mask & kNodeEvents)) continue;
      changed = true;
      // Only a new entry in the top folder is a bus; nodes inside bus folders need no watch of
      // their own.
      if (event.wd == FTop && event.len > 0 && (event.mask & (IN_CREATE | IN_MOVED_TO)))
        WatchBus(FBusFolder + "/" + name);
    }
  }
  return changed;
}
