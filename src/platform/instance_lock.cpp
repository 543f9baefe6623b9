#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Never through a link a stranger could have put there, never a file left open to others.
int OpenLockFile() {
  const std::string path = InstanceLockPath();
  if (path.empty()) return -1;
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

std::string InstanceLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  return std::string(runtime) + "/QuorvelMutex";
}

TInstanceLock::TInstanceLock() {
  FFd = OpenLockFile();
  if (FFd >= 0 && ::flock(FFd, LOCK_SH | LOCK_NB) != 0) {
    ::close(FFd);
    FFd = -1;
  }
}

TInstanceLock::~TInstanceLock() {
  if (FFd >= 0) ::close(FFd);
}

bool QuorvelInstanceRunning() {
  const int fd = OpenLockFile();
  if (fd < 0) return false;
  const bool running = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return running;
}
