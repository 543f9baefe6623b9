/*
 * Opens one path read-only without following a final link and keeps the descriptor only when fstat
 * on that same descriptor shows a regular file, so size and identity describe exactly what ReadAt
 * reads; ReadAt uses pread at absolute positions and moves no file offset.
 */
#include "platform/content_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TContentFile::TContentFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  FFd = fd;
  FSize = static_cast<uint64_t>(st.st_size);
  FDevice = static_cast<uint64_t>(st.st_dev);
  FInode = static_cast<uint64_t>(st.st_ino);
}

TContentFile::~TContentFile() {
  if (FFd >= 0) ::close(FFd);
}

int64_t TContentFile::ReadAt(uint64_t pos, void* buf, size_t len) const {
  size_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(FFd, static_cast<char*>(buf) + done, len - done, static_cast<off_t>(pos + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A short count means end of file: 100 bytes asked at 950 of a 1000-byte file return 50.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}
