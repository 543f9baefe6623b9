#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

TOutputFile::TOutputFile(std::string fileName, size_t bufferSize)
    : FName(std::move(fileName)), FBuffer(bufferSize > 0 ? bufferSize : kDefaultBuffer) {
  struct stat st {};
  const bool exists = ::lstat(FName.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("Could not create", EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A pipe, a device or a link: written in place, the way the user named it.
    FFd = ::open(FName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FFd < 0) Fail("Could not create", errno);
    return;
  }
  FWritingName = FName + ".part";
  FFd = ::open(FWritingName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) {
    FWritingName.clear();
    Fail("Could not create", errno);
  }
  // The replacement keeps the permissions the old file had.
  if (exists && ::fchmod(FFd, st.st_mode & 07777) != 0) Fail("Could not create", errno);
}

TOutputFile::~TOutputFile() {
  if (FFd >= 0) ::close(FFd);
  if (!FWritingName.empty()) ::unlink(FWritingName.c_str());
}

void TOutputFile::Fail(const char* what, int err) {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FWritingName.empty()) ::unlink(FWritingName.c_str());
  FWritingName.clear();
  throw std::runtime_error(std::string(what) + " " + FName + ": " + std::strerror(err));
}

void TOutputFile::WriteOut(std::string_view data) {
  if (FFd < 0) Fail("Could not write", EBADF);
  while (!data.empty()) {
    const ssize_t n = ::write(FFd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Could not write", errno);
    }
    if (n == 0) Fail("Could not write", EIO);
    data.remove_prefix(static_cast<size_t>(n));
  }
}

void TOutputFile::Flush() {
  if (FUsed == 0) return;
  const size_t n = FUsed;
  FUsed = 0;
  WriteOut({FBuffer.data(), n});
}

void TOutputFile::WriteSlow(std::string_view data) {
  Flush();
  if (data.size() >= FBuffer.size()) {
    WriteOut(data);
    return;
  }
  std::memcpy(FBuffer.data(), data.data(), data.size());
  FUsed = data.size();
}

void TOutputFile::Commit() {
  Flush();
  const int fd = FFd;
  FFd = -1;
  if (fd < 0 || ::close(fd) != 0) Fail("Could not write", fd < 0 ? EBADF : errno);
  if (!FWritingName.empty()) {
    if (::rename(FWritingName.c_str(), FName.c_str()) != 0) Fail("Could not write", errno);
    FWritingName.clear();
  }
}
