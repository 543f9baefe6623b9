#include "platform/change_notify.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

uint32_t MaskFor(uint32_t kinds) {
  uint32_t mask = IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK | IN_DELETE_SELF | IN_MOVE_SELF;
  if (kinds & nkNames) mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (kinds & nkAttributes) mask |= IN_ATTRIB;
  if (kinds & nkWrites) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  if (kinds & nkAccess) mask |= IN_ACCESS;
  return mask;
}

}  // namespace

TChangeNotify::TChangeNotify() {
  FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FWakeFd < 0) {
    int e = errno;
    ::close(FFd);
    throw std::runtime_error(std::string("eventfd: ") + std::strerror(e));
  }
  // Large enough for many events per read; the kernel never splits one.
  FBuffer.resize(64 * 1024);
}

TChangeNotify::~TChangeNotify() {
  ::close(FFd);  // ends every watch at once
  ::close(FWakeFd);
}

int TChangeNotify::AddWatch(const std::string& path, uint32_t kinds, TWatchError& error) {
  int w = ::inotify_add_watch(FFd, path.c_str(), MaskFor(kinds));
  if (w >= 0) {
    error = TWatchError::None;
    return w;
  }
  error = errno == ENOSPC ? TWatchError::Limit
          : (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) ? TWatchError::Gone
                                                                    : TWatchError::Other;
  return -1;
}

void TChangeNotify::RemoveWatch(int watch) { ::inotify_rm_watch(FFd, watch); }

bool TChangeNotify::Wait(int timeoutMs) {
  pollfd p[2] = {{FFd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
  int n = ::poll(p, 2, timeoutMs);
  if (n <= 0) return false;
  if (p[1].revents) return false;
  return (p[0].revents & POLLIN) != 0;
}

void TChangeNotify::Wake() {
  uint64_t one = 1;
  // Only fails when the counter is full, and then it is signalled anyway.
  [[maybe_unused]] auto r = ::write(FWakeFd, &one, sizeof one);
}

void TChangeNotify::ClearWake() {
  uint64_t value;
  [[maybe_unused]] auto r = ::read(FWakeFd, &value, sizeof value);
}

void TChangeNotify::Read(std::vector<TNotifyEvent>& out) {
  // One buffer at a time: what the reader has not taken stays in the kernel's queue, so
  // a reader that falls behind sees that queue overflow rather than growing without end.
  {
    ssize_t n = ::read(FFd, FBuffer.data(), FBuffer.size());
    if (n <= 0) return;  // EAGAIN: nothing waiting
    size_t pos = 0;
    while (pos + sizeof(inotify_event) <= static_cast<size_t>(n)) {
      inotify_event ev;
      std::memcpy(&ev, FBuffer.data() + pos, sizeof ev);
      size_t end = pos + sizeof(inotify_event) + ev.len;
      if (end > static_cast<size_t>(n)) break;
      const char* name = FBuffer.data() + pos + sizeof(inotify_event);
      pos = end;
      TNotifyEvent e;
      e.Watch = ev.wd;
      e.Cookie = ev.cookie;
      e.IsFolder = (ev.mask & IN_ISDIR) != 0;
      if (ev.len) e.Name.assign(name, ::strnlen(name, ev.len));
      if (ev.mask & IN_Q_OVERFLOW) {
        e.What = TNotifyWhat::Overflow;
      } else if (ev.mask & (IN_IGNORED | IN_UNMOUNT)) {
        e.What = TNotifyWhat::WatchGone;
      } else if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        continue;  // the parent's watch reports it under its name; IN_IGNORED follows
      } else if (ev.mask & IN_CREATE) {
        e.What = TNotifyWhat::Created;
      } else if (ev.mask & IN_DELETE) {
        e.What = TNotifyWhat::Removed;
      } else if (ev.mask & IN_MOVED_FROM) {
        e.What = TNotifyWhat::MovedFrom;
      } else if (ev.mask & IN_MOVED_TO) {
        e.What = TNotifyWhat::MovedTo;
      } else {
        e.What = TNotifyWhat::Modified;
      }
      out.push_back(std::move(e));
    }
  }
}

uint64_t WatchLimitPerUser() {
  std::ifstream f("/proc/sys/fs/inotify/max_user_watches");
  uint64_t v = 0;
  f >> v;
  return f ? v : 0;
}
