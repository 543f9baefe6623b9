#include "platform/file_entry.h"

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

bool OnSameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::strerror(errno);
}
