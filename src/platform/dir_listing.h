// Listing one folder on Linux, by one of three methods from fastest to most basic:
//   Getdents  getdents64 on the folder's descriptor in 64 KiB batches, statx per entry;
//   Readdir   readdir on the descriptor, fstatat per entry;
//   Plain     opendir/readdir on the folder's path, lstat on each entry's path.
// The walk starts with the first and falls back to the next when a method is not
// available or fails on a folder. Links are never followed: a symbolic link is described
// as the link itself, and opening a folder never goes through a link.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class TListMethod : uint8_t { Getdents, Readdir, Plain };

struct TFileTime {
  int64_t Sec = 0;
  uint32_t Nsec = 0;
};

// What the file system says about one entry (lstat semantics).
struct TEntryStat {
  uint32_t Mode = 0;  // type and permission bits as in st_mode
  uint32_t Nlink = 0;
  uint64_t Size = 0;
  uint64_t Blocks = 0;  // 512-byte units
  uint64_t Dev = 0;
  uint64_t Ino = 0;
  TFileTime Mtime, Atime, Ctime, Btime;
  bool HasBtime = false;
  bool MountRootKnown = false;  // statx told whether the entry is where a mount starts
  bool MountRoot = false;
};

// Opens a folder for listing, relative to an open folder. Never follows a final symbolic
// link and never triggers an automount. `pathOnly` gives a descriptor that can only
// serve as the base of further opens (it needs search, not read, permission).
// Returns the descriptor, or -1 with errno set.
int OpenFolderAt(int parentFd, const char* name, bool pathOnly = false);
// Opens the folder at `path`; a link in the path, the last component included, is
// followed (the walk's root may well be reached through one).
int OpenFolderPath(const char* path);
// Describes an open folder itself.
int StatOpenFolder(int fd, TEntryStat& st);

class TDirLister {
 public:
  explicit TDirLister(TListMethod method = TListMethod::Getdents);
  ~TDirLister();
  TDirLister(const TDirLister&) = delete;
  TDirLister& operator=(const TDirLister&) = delete;

  TListMethod Method() const { return FMethod; }
  void SetMethod(TListMethod method);

  // Begins listing the folder open as `fd` (the caller keeps it) whose path is `path`.
  // Only Plain reads the path; when it is empty or too long for the system, Plain works
  // from `fd` instead. Returns 0 or an errno value.
  int Start(int fd, const std::string& path);
  // The next entry other than "." and "..": 1 with `name` (NUL-terminated in place) and
  // `type` (a DT_ value, DT_UNKNOWN when the file system does not say), 0 at the end,
  // or a negative errno value when listing fails.
  int Next(std::string_view& name, unsigned char& type);
  // Describes the entry `name` of the folder being listed: 0, or an errno value
  // (ENOENT: it vanished since it was listed; ENOSYS: this method cannot describe
  // entries on this system).
  int Stat(std::string_view name, TEntryStat& st);
  void Finish();

 private:
  int NextGetdents(std::string_view& name, unsigned char& type);
  int NextReaddir(std::string_view& name, unsigned char& type);

  TListMethod FMethod;
  int FFd = -1;
  DIR* FDir = nullptr;
  std::string FPath;  // Plain: the folder's path followed by '/'
  std::string FScratch;
  std::unique_ptr<char[]> FBuf;
  size_t FBufSize = 0;
  long FFill = 0;
  long FPos = 0;
  bool FFirstRead = true;
};
