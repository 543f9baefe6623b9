/*
 * Keeps mountinfo open; Changed polls it with zero timeout for POLLPRI or POLLERR, set after each
 * mount table change.
 */
#include "platform/mount_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

TMountTableWatch::TMountTableWatch() {
  FFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

TMountTableWatch::~TMountTableWatch() {
  if (FFd >= 0) ::close(FFd);
}

bool TMountTableWatch::Changed() const {
  if (FFd < 0) return false;
  pollfd p{FFd, POLLPRI, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
}
