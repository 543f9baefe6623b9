#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/output_target.h"
#include "platform/temporary_names.h"

namespace {

// Names are random, so a clash means someone is guessing them; give up after a while.
constexpr int kNameAttempts = 100;

// Hidden, beside the target and named after it, so that one left by a power cut on a
// file system without unnamed files says where it came from.
std::string ScratchName(const std::string& target) {
  unsigned char bytes[8];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<uint64_t> counter{0};
    const uint64_t v = counter++ ^ (static_cast<uint64_t>(::getpid()) << 32) ^
                       static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::memcpy(bytes, &v, sizeof bytes);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "." + target.substr(0, 200) + ".";
  for (const unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name + ".tmp";
}

// An unnamed file is given a name through its /proc entry; without /proc it could
// never be linked in, so it is not made at all.
bool CanNameUnnamedFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

bool UnnamedFilesUnsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

}  // namespace

TOutputFile::TOutputFile(std::string fileName, size_t bufferSize, TScratch scratch)
    : FName(std::move(fileName)), FBuffer(bufferSize > 0 ? bufferSize : kDefaultBuffer) {
  TOutputTarget target = ResolveOutputTarget(FName);
  if (target.InPlace >= 0) {
    FFd = std::exchange(target.InPlace, -1);
    FInPlace = true;
    return;
  }
  FFolder = std::exchange(target.Folder, -1);
  FTarget = std::move(target.Name);
  FReplaces = target.Exists;
  FOldMode = target.Mode;
  FOldOwner = target.Owner;
  FOldGroup = target.Group;
  Start(scratch);
}

TOutputFile::TOutputFile(TStandardOutput, size_t bufferSize)
    : FName("standard output"), FInPlace(true), FBuffer(bufferSize > 0 ? bufferSize : kDefaultBuffer) {
  FFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (FFd < 0) Fail("Could not create", errno);
}

TOutputFile::~TOutputFile() { Abandon(); }

void TOutputFile::Start(TScratch scratch) {
  if (scratch == TScratch::Unnamed && CanNameUnnamedFiles()) {
    FFd = ::openat(FFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (FFd >= 0)
      FUnnamed = true;
    else if (!UnnamedFilesUnsupported(errno))
      Fail("Could not create", errno);
  }
  if (FFd < 0) CreateNamed();
  if (FReplaces) {
    // Root replacing a user's file leaves it the user's. Anyone else cannot give a file
    // away; it is simply theirs then.
    if (FOldOwner != ::geteuid() || FOldGroup != ::getegid()) {
      [[maybe_unused]] const int given = ::fchown(FFd, FOldOwner, FOldGroup);
    }
    if (::fchmod(FFd, FOldMode) != 0) Fail("Could not create", errno);
  }
}

void TOutputFile::CreateNamed() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = ScratchName(FTarget);
    // Remembered before it exists, so that no moment is left in which a signal would
    // leave it behind.
    const int entry = RememberTemporaryName(FFolder, name);
    FFd = ::openat(FFolder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (FFd >= 0) {
      FScratchName = std::move(name);
      FScratchEntry = entry;
      return;
    }
    const int err = errno;
    ForgetTemporaryName(entry);
    if (err != EEXIST) Fail("Could not create", err);
  }
  Fail("Could not create", EEXIST);
}

int TOutputFile::LinkUnnamed(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(FFd);
  return ::linkat(AT_FDCWD, self.c_str(), FFolder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void TOutputFile::Publish() {
  if (::fsync(FFd) != 0) Fail("Could not write", errno);
  bool linkedAsTarget = false;
  if (FUnnamed) {
    // A new file is linked under its name at once: no other name ever exists. A file
    // that is there by now, or was before, is replaced through a scratch name.
    if (!FReplaces) {
      const int err = LinkUnnamed(FTarget);
      if (err != 0 && err != EEXIST) Fail("Could not write", err);
      linkedAsTarget = err == 0;
    }
    for (int attempt = 0; !linkedAsTarget && FScratchName.empty(); ++attempt) {
      if (attempt == kNameAttempts) Fail("Could not write", EEXIST);
      std::string name = ScratchName(FTarget);
      const int entry = RememberTemporaryName(FFolder, name);
      const int err = LinkUnnamed(name);
      if (err == 0) {
        FScratchName = std::move(name);
        FScratchEntry = entry;
        continue;
      }
      ForgetTemporaryName(entry);
      if (err != EEXIST) Fail("Could not write", err);
    }
  }
  const int fd = std::exchange(FFd, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    if (linkedAsTarget) ::unlinkat(FFolder, FTarget.c_str(), 0);
    Fail("Could not write", err);
  }
  if (!linkedAsTarget && ::renameat(FFolder, FScratchName.c_str(), FFolder, FTarget.c_str()) != 0)
    Fail("Could not write", errno);
  FScratchName.clear();
  ForgetTemporaryName(std::exchange(FScratchEntry, -1));
  // The new name itself is made durable too. Some file systems cannot sync a folder;
  // the data is safe then all the same, so that is no error.
  const int dir = ::openat(FFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  ::close(std::exchange(FFolder, -1));
}

void TOutputFile::Commit() {
  if (FFd < 0) Fail("Could not write", EBADF);
  Flush();
  if (!FInPlace) {
    Publish();
    return;
  }
  const int fd = std::exchange(FFd, -1);
  if (::close(fd) != 0) Fail("Could not write", errno);
}

void TOutputFile::Abandon() noexcept {
  if (FFd >= 0) ::close(std::exchange(FFd, -1));
  if (!FScratchName.empty()) ::unlinkat(FFolder, FScratchName.c_str(), 0);
  FScratchName.clear();
  // Forgotten only once removed, and before the folder it is found in is closed.
  ForgetTemporaryName(std::exchange(FScratchEntry, -1));
  if (FFolder >= 0) ::close(std::exchange(FFolder, -1));
}

void TOutputFile::Fail(const char* what, int err) {
  Abandon();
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
  const size_t n = std::exchange(FUsed, 0);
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

int TOutputFile::Descriptor() {
  Flush();
  return FFd;
}

bool TOutputFile::IsTerminal() const { return FFd >= 0 && ::isatty(FFd); }

bool TOutputFile::WritesOntoFileSystemOf(const std::string& path) const {
  struct stat out {}, other {};
  return FFd >= 0 && ::fstat(FFd, &out) == 0 && S_ISREG(out.st_mode) && ::stat(path.c_str(), &other) == 0 &&
         out.st_dev == other.st_dev;
}

TOutputStream::TOutputStream(TOutputFile& file) : std::ostream(nullptr), FBuf(file) {
  rdbuf(&FBuf);
  // The stream rethrows what the file threw, with its reason, instead of a bare badbit.
  exceptions(std::ios::badbit);
}

TOutputStream::TBuffer::int_type TOutputStream::TBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  FFile.Write({&c, 1});
  return ch;
}

std::streamsize TOutputStream::TBuffer::xsputn(const char* data, std::streamsize n) {
  FFile.Write({data, static_cast<size_t>(n)});
  return n;
}

void WriteWholeFile(const std::string& path, std::string_view data) {
  TOutputFile file(path);
  file.Write(data);
  file.Commit();
}
