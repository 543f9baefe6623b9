/*
 * Wraps a read-only descriptor with a size query and positioned reads that loop over short reads,
 * plus a whole-file reader. ReadAt uses pread and keeps no file offset, so reads at different
 * positions do not disturb one another.
 */
#include "platform/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

TReadOnlyFile::TReadOnlyFile(const std::string& path) : FPath(path) {
  FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) throw std::runtime_error("Could not open " + path + ": " + std::strerror(errno));
}

TReadOnlyFile::~TReadOnlyFile() { Close(); }

TReadOnlyFile::TReadOnlyFile(TReadOnlyFile&& other) noexcept
    : FFd(other.FFd), FPath(std::move(other.FPath)) {
  other.FFd = -1;
}

// Closes its own descriptor first and leaves the source with -1, so each descriptor is closed
// once.
TReadOnlyFile& TReadOnlyFile::operator=(TReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    FFd = other.FFd;
    FPath = std::move(other.FPath);
    other.FFd = -1;
  }
  return *this;
}

void TReadOnlyFile::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

uint64_t TReadOnlyFile::Size() const {
  struct stat st {};
  if (::fstat(FFd, &st) != 0) return 0;
  // st_size says nothing useful for a block device, so its capacity comes from BLKGETSIZE64. Any
  // failure reports 0.
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (::ioctl(FFd, BLKGETSIZE64, &bytes) == 0) return bytes;
    return 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

size_t TReadOnlyFile::ReadAt(uint64_t pos, void* buf, size_t len) const {
  size_t done = 0;
  auto* out = static_cast<char*>(buf);
  while (done < len) {
    ssize_t n = ::pread(FFd, out + done, len - done, static_cast<off_t>(pos + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("Read error in " + FPath + ": " + std::strerror(errno));
    }
    // End of file: the count read so far is returned, possibly short.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool ReadWholeFile(const std::string& path, std::string& out, int* errnoOut) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errnoOut) *errnoOut = errno;
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errnoOut) *errnoOut = errno;
      ::close(fd);
      // Discards what was already read, so out is empty on every false return.
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (errnoOut) *errnoOut = 0;
  return true;
}
