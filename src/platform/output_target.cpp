#include "platform/output_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() { Reset(-1); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  void Reset(int fd) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }
  int Release() { return std::exchange(FFd, -1); }
  int Get() const { return FFd; }

 private:
  int FFd = -1;
};

[[noreturn]] void Fail(const std::string& given, const std::string& why) {
  throw std::runtime_error("Could not create " + given + ": " + why);
}
[[noreturn]] void Fail(const std::string& given, int err) { Fail(given, std::strerror(err)); }

// The kernel's own rule for links in shared folders (fs.protected_symlinks), applied
// whatever the system's setting: such a link is followed only by its owner, or when
// the folder's owner made it.
bool MayFollow(int folder, const struct stat& link) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

std::string ReadLink(int folder, const std::string& name, const std::string& given) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n < 0) Fail(given, errno);
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool IsOwnDescriptorFolder(int folder) {
  struct stat ours {}, dir {};
  return ::stat("/proc/self/fd", &ours) == 0 && ::fstat(folder, &dir) == 0 && ours.st_dev == dir.st_dev &&
         ours.st_ino == dir.st_ino;
}

// A name in /proc stands for an open file: one of our own descriptors is shared, so
// that writing continues where standard output stands (also when the shell appends to
// a file); anything else there is opened as it is.
int OpenInProc(int folder, const std::string& name) {
  if (IsOwnDescriptorFolder(folder) && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
    return ::fcntl(std::stoi(name), F_DUPFD_CLOEXEC, 3);
  return ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

bool IsProcFolder(int folder) {
  struct statfs fs {};
  return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

TOutputTarget::~TOutputTarget() {
  if (InPlace >= 0) ::close(InPlace);
  if (Folder >= 0) ::close(Folder);
}

TOutputTarget::TOutputTarget(TOutputTarget&& other) noexcept
    : InPlace(std::exchange(other.InPlace, -1)),
      Folder(std::exchange(other.Folder, -1)),
      Name(std::move(other.Name)),
      Exists(other.Exists),
      Mode(other.Mode),
      Owner(other.Owner),
      Group(other.Group) {}

TOutputTarget ResolveOutputTarget(const std::string& given) {
  if (given.empty()) Fail(given, ENOENT);
  std::string path = given;
  TFd folder;
  int from = AT_FDCWD;  // a link's relative target starts in the link's folder
  for (int links = 0; links <= kMaxLinks; ++links) {
    const size_t slash = path.rfind('/');
    const std::string folderPath =
        slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") Fail(given, EISDIR);

    const int next = ::openat(from, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) Fail(given, errno);
    folder.Reset(next);
    from = next;

    TOutputTarget target;
    if (IsProcFolder(folder.Get())) {
      target.InPlace = OpenInProc(folder.Get(), name);
      if (target.InPlace < 0) Fail(given, errno);
      return target;
    }
    struct stat st {};
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) Fail(given, errno);
      target.Folder = folder.Release();
      target.Name = std::move(name);
      return target;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!MayFollow(folder.Get(), st))
        Fail(given, "it is a link that another user left in a shared folder");
      path = ReadLink(folder.Get(), name, given);
      if (path.empty()) Fail(given, ENOENT);
      continue;
    }
    if (S_ISDIR(st.st_mode)) Fail(given, EISDIR);
    if (S_ISREG(st.st_mode)) {
      target.Folder = folder.Release();
      target.Name = std::move(name);
      target.Exists = true;
      target.Mode = st.st_mode & 07777;
      target.Owner = st.st_uid;
      target.Group = st.st_gid;
      return target;
    }
    // A pipe, a device: the reader or the hardware takes the data as it comes.
    target.InPlace = ::openat(folder.Get(), name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (target.InPlace < 0) Fail(given, errno);
    return target;
  }
  Fail(given, ELOOP);
}
