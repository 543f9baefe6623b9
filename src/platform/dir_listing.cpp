/*
 * Implements the folder helpers and TDirLister over Linux system calls. Start prepares per-method
 * state: Getdents reads the caller's descriptor straight into an owned buffer, while Readdir and
 * Plain wrap a duplicated or reopened descriptor in a DIR stream. Next and Stat dispatch on the
 * method, and Finish closes only that stream, never the caller's descriptor. The stat helpers try
 * statx first and fall back to fstat or lstat only when statx returns ENOSYS.
 */
#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kListBuffer = 64 * 1024;
// Used only for the single retry of a refused first batch.
constexpr size_t kSmallListBuffer = 32 * 1024;

// The kernel's record layout for getdents64 (glibc declares no wrapper before 2.30 and
// no struct for it at all).
struct TLinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  // Length of the whole record, name and padding included; NextGetdents steps to the next record
  // by it.
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// DT_UNKNOWN is what file systems that do not fill d_type report; regular files, devices, pipes
// and sockets all become Other.
TEntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_DIR: return TEntryKind::Folder;
    case DT_LNK: return TEntryKind::Link;
    case DT_UNKNOWN: return TEntryKind::Unknown;
    default: return TEntryKind::Other;
  }
}

// Only the exact names are skipped: ".hidden" or "..." are listed.
bool IsDotOrDotDot(const char* n) {
  return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

TFileTime FromTimespec(const struct timespec& t) {
  return {static_cast<int64_t>(t.tv_sec), static_cast<uint32_t>(t.tv_nsec)};
}

TFileTime FromStatxTime(const struct statx_timestamp& t) { return {t.tv_sec, t.tv_nsec}; }

TEntryKind KindOfMode(uint32_t mode) {
  return S_ISDIR(mode) ? TEntryKind::Folder : S_ISLNK(mode) ? TEntryKind::Link : TEntryKind::Other;
}

void FromStat(const struct stat& s, TEntryStat& st) {
  // Reset first, because struct stat has no birth time or mount-root bit, so those fields stay
  // false.
  st = TEntryStat{};
  st.Mode = s.st_mode;
  st.Kind = KindOfMode(st.Mode);
  st.Nlink = static_cast<uint32_t>(s.st_nlink);
  st.Size = static_cast<uint64_t>(s.st_size);
  st.Blocks = static_cast<uint64_t>(s.st_blocks);
  st.Dev = s.st_dev;
  st.Ino = s.st_ino;
  st.Mtime = FromTimespec(s.st_mtim);
  st.Atime = FromTimespec(s.st_atim);
  st.Ctime = FromTimespec(s.st_ctim);
}

// Returns 0 or the errno value rather than -1; AT_NO_AUTOMOUNT keeps describing an automount point
// from mounting it.
int StatxAt(int dirFd, const char* name, int flags, TEntryStat& st) {
  struct statx x;
  const unsigned mask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE |
                        STATX_BLOCKS | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
  if (statx(dirFd, name, flags | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, mask, &x) != 0)
    return errno;
  st.Mode = x.stx_mode;
  st.Kind = KindOfMode(st.Mode);
  st.Nlink = x.stx_nlink;
  st.Size = x.stx_size;
  st.Blocks = x.stx_blocks;
  // statx gives the device as major and minor; joining them makes Dev comparable with st_dev from
  // the fallback path.
  st.Dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st.Ino = x.stx_ino;
  st.Mtime = FromStatxTime(x.stx_mtime);
  st.Atime = FromStatxTime(x.stx_atime);
  st.Ctime = FromStatxTime(x.stx_ctime);
  // BTIME is asked for, but a file system may not supply it; stx_mask tells.
  st.HasBtime = (x.stx_mask & STATX_BTIME) != 0;
  st.Btime = st.HasBtime ? FromStatxTime(x.stx_btime) : TFileTime{};
#ifdef STATX_ATTR_MOUNT_ROOT
  // The attribute is meaningful only when stx_attributes_mask says the file system reports it.
  st.MountRootKnown = (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
  st.MountRoot = (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  st.MountRootKnown = st.MountRoot = false;
#endif
  return 0;
}

}  // namespace

int OpenFolderAt(int parentFd, const char* name, bool pathOnly) {
  // O_PATH needs only search permission; O_NONBLOCK keeps opening for reading from waiting.
  const int flags = pathOnly ? O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                             : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd;
  do fd = openat(parentFd, name, flags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenFolderPath(const char* path) {
  int fd;
  // No O_NOFOLLOW here, unlike OpenFolderAt.
  do fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseFolder(int fd) {
  if (fd >= 0) close(fd);
}

int StatOpenFolder(int fd, TEntryStat& st) {
  st = TEntryStat{};
  // An empty name with AT_EMPTY_PATH describes the descriptor itself; any result other than
  // ENOSYS, success included, is final.
  int err = StatxAt(fd, "", AT_EMPTY_PATH, st);
  if (err != ENOSYS) return err;
  struct stat s;
  if (fstat(fd, &s) != 0) return errno;
  FromStat(s, st);
  return 0;
}

int StatPath(const char* path, TEntryStat& st) {
  st = TEntryStat{};
  int err = StatxAt(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, st);
  if (err != ENOSYS) return err;
  struct stat s;
  if (lstat(path, &s) != 0) return errno;
  FromStat(s, st);
  return 0;
}

uint32_t AllocationUnitOf(int fd) {
  struct statvfs vfs;
  // Zero or a unit that does not fit 32 bits both give 0.
  if (fstatvfs(fd, &vfs) != 0 || vfs.f_frsize == 0 || vfs.f_frsize > UINT32_MAX) return 0;
  return static_cast<uint32_t>(vfs.f_frsize);
}

int FolderDescriptorBudget() {
  rlimit rl{};
  // Unreadable or unlimited gives 1024. Otherwise half the soft limit minus 32, clamped: 1024
  // gives 480, 50 gives 16, 65536 gives 4096.
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 1024;
  const long soft = static_cast<long>(rl.rlim_cur);
  return static_cast<int>(std::clamp<long>(soft / 2 - 32, 16, 4096));
}

struct TDirLister::TStream {
  DIR* Dir = nullptr;
};

// FStream always exists, so Finish can test FStream->Dir without a null check.
TDirLister::TDirLister(TListMethod method) : FMethod(method), FStream(new TStream) {}

TDirLister::~TDirLister() { Finish(); }

void TDirLister::SetMethod(TListMethod method) {
  Finish();
  FMethod = method;
}

int TDirLister::Start(int fd) {
  // Closes any earlier stream; FFd only borrows the caller's descriptor.
  Finish();
  FFd = fd;
  FFirstRead = true;
  FFill = FPos = 0;
  switch (FMethod) {
    case TListMethod::Getdents:
      // The 64 KiB buffer is allocated once and reused for every later folder.
      if (!FBuf) {
        FBuf.reset(new char[kListBuffer]);
        FBufSize = kListBuffer;
      }
      return 0;
    case TListMethod::Readdir: {
      // readdir takes the descriptor over; give it a copy, rewound in case an earlier
      // attempt on this folder had started reading.
      const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (copy < 0) return errno;
      lseek(copy, 0, SEEK_SET);
      return OpenStream(copy);
    }
    case TListMethod::Plain: {
      // A descriptor of its own, with a reading position nobody else has moved.
      const int own = OpenFolderAt(fd, ".");
      if (own < 0) return errno;
      return OpenStream(own);
    }
  }
  return EINVAL;
}

int TDirLister::OpenStream(int fd) {
  // On success the stream owns fd; on failure fd is closed here, after errno is saved, so it does
  // not leak.
  FStream->Dir = fdopendir(fd);
  if (FStream->Dir) return 0;
  const int err = errno;
  close(fd);
  return err;
}

int TDirLister::Next(std::string_view& name, TEntryKind& kind) {
  return FMethod == TListMethod::Getdents ? NextGetdents(name, kind) : NextReaddir(name, kind);
}

int TDirLister::NextGetdents(std::string_view& name, TEntryKind& kind) {
  for (;;) {
    while (FPos < FFill) {
      auto* d = reinterpret_cast<TLinuxDirent64*>(FBuf.get() + FPos);
      // Advanced before the dot test so skipped records are also passed over; name points into
      // FBuf and stays valid only until the next batch is read.
      FPos += d->d_reclen;
      if (IsDotOrDotDot(d->d_name)) continue;
      name = std::string_view(d->d_name);
      kind = KindOf(d->d_type);
      return 1;
    }
    long n;
    do n = syscall(SYS_getdents64, FFd, FBuf.get(), FBufSize);
    while (n < 0 && errno == EINTR);
    if (n < 0 && FFirstRead && errno == EINVAL && FBufSize > kSmallListBuffer) {
      // Some file systems refuse a large first batch; try once with a smaller one.
      FBufSize = kSmallListBuffer;
      do n = syscall(SYS_getdents64, FFd, FBuf.get(), FBufSize);
      while (n < 0 && errno == EINTR);
      // Restored so later batches use the full size again.
      FBufSize = kListBuffer;
    }
    FFirstRead = false;
    if (n < 0) return -errno;
    if (n == 0) return 0;
    FFill = n;
    FPos = 0;
  }
}

int TDirLister::NextReaddir(std::string_view& name, TEntryKind& kind) {
  for (;;) {
    // readdir returns null both at the end and on an error; only the cleared errno tells them
    // apart.
    errno = 0;
    struct dirent* d = readdir(FStream->Dir);
    if (!d) return errno ? -errno : 0;
    if (IsDotOrDotDot(d->d_name)) continue;
    name = std::string_view(d->d_name);
    kind = KindOf(d->d_type);
    return 1;
  }
}

int TDirLister::Stat(std::string_view name, TEntryStat& st) {
  if (FMethod == TListMethod::Getdents) {
    st = TEntryStat{};
    // Relies on name being NUL-terminated in place, as Next gives it; ENOSYS goes back to the
    // caller with no fstatat fallback.
    return StatxAt(FFd, name.data(), AT_SYMLINK_NOFOLLOW, st);
  }
  struct stat s;
  if (fstatat(dirfd(FStream->Dir), name.data(), &s, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
    return errno;
  FromStat(s, st);
  return 0;
}

void TDirLister::Finish() {
  // closedir closes the duplicated or reopened descriptor; the caller's descriptor stays open, and
  // a second call finds Dir null and closes nothing.
  if (FStream->Dir) closedir(FStream->Dir);
  FStream->Dir = nullptr;
  FFd = -1;
  FFill = FPos = 0;
}
