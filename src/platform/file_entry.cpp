/*
 * Thin wrappers over stat, lstat, access and unlink that answer single questions about a path,
 * each call looking the path up afresh so nothing is kept between calls; OwnershipOf alone
 * describes the entry itself rather than what a link points to.
 */
#include "platform/file_entry.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TFileKind FileKindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return TFileKind::Missing;
  if (S_ISDIR(st.st_mode)) return TFileKind::Folder;
  if (S_ISREG(st.st_mode)) return TFileKind::File;
  if (S_ISBLK(st.st_mode)) return TFileKind::BlockDevice;
  return TFileKind::Other;
}

bool MayRead(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }
bool MayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool OnSameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string RemoveFile(const std::string& path) {
  // ENOENT counts as success, so removing an absent file yields an empty reason; errno is read
  // right after unlink, before anything else can change it.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::strerror(errno);
}

TEntryOwnership OwnershipOf(const std::string& path) {
  TEntryOwnership o;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return o;
  o.Found = true;
  if (const passwd* pw = ::getpwuid(st.st_uid)) o.Owner = pw->pw_name;
  else o.Owner = std::to_string(st.st_uid);
  if (const group* gr = ::getgrgid(st.st_gid)) o.Group = gr->gr_name;
  else o.Group = std::to_string(st.st_gid);
  const mode_t m = st.st_mode;
  o.Permissions = S_ISDIR(m) ? "d" : S_ISLNK(m) ? "l" : "-";
  const char* letters = "rwxrwxrwx";
  // Bit 0400 >> i walks from owner read (0400) down to others execute (0001), pairing each bit
  // with its letter, so mode 0755 gives rwxr-xr-x.
  for (int i = 0; i < 9; ++i) o.Permissions += (m & (0400 >> i)) ? letters[i] : '-';
  if (S_ISLNK(m)) {
    o.Link = true;
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n > 0) o.LinkTarget.assign(target, static_cast<size_t>(n));
  }
  return o;
}
