// Listing one folder on Linux, by one of three methods from fastest to most basic:
//   Getdents  getdents64 on the folder's descriptor in 64 KiB batches, statx per entry;
//   Readdir   readdir on a copy of the descriptor, fstatat per entry;
//   Plain     readdir on a descriptor of its own, opened anew from the folder's, and
//             fstatat per entry.
// The walk starts with the first and falls back to the next when a method is not
// available or fails on a folder. Every method works from the folder's descriptor and
// describes entries relative to it, so a link swapped in for a folder or any folder
// above it while the walk runs is never followed: a symbolic link is described as the
// link itself, and opening a folder never goes through a link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class TListMethod : uint8_t { Getdents, Readdir, Plain };

// What the listing itself says an entry is (without looking at it).
enum class TEntryKind : uint8_t { Unknown, Folder, Link, Other };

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
  TEntryKind Kind = TEntryKind::Unknown;  // from Mode, set with it

  bool IsFolder() const { return Kind == TEntryKind::Folder; }
  bool IsLink() const { return Kind == TEntryKind::Link; }
  // Nobody may write to it (the read-only attribute of a file).
  bool WritableByNobody() const { return (Mode & 0222) == 0; }
};

// Opens a folder for listing, relative to an open folder ("." for the folder itself,
// with a fresh reading position). Never follows a final symbolic link and never
// triggers an automount. `pathOnly` gives a descriptor that can only serve as the base
// of further opens (it needs search, not read, permission).
// Returns the descriptor, or -1 with errno set.
int OpenFolderAt(int parentFd, const char* name, bool pathOnly = false);
// Opens the folder at `path`; a link in the path, the last component included, is
// followed (the walk's root may well be reached through one).
int OpenFolderPath(const char* path);
void CloseFolder(int fd);
// Describes an open folder itself.
int StatOpenFolder(int fd, TEntryStat& st);
// Describes the entry at `path` itself (a final symbolic link is not followed): 0 or an
// errno value.
int StatPath(const char* path, TEntryStat& st);
// The allocation unit of the file system the open folder is on; 0 when it cannot be told.
uint32_t AllocationUnitOf(int fd);
// How many folder descriptors a walk may keep open at once: a share of what the process
// may open, leaving plenty for everything else.
int FolderDescriptorBudget();

class TDirLister {
 public:
  explicit TDirLister(TListMethod method = TListMethod::Getdents);
  ~TDirLister();
  TDirLister(const TDirLister&) = delete;
  TDirLister& operator=(const TDirLister&) = delete;

  TListMethod Method() const { return FMethod; }
  void SetMethod(TListMethod method);

  // Begins listing the folder open as `fd` (the caller keeps it). Returns 0 or an errno
  // value.
  int Start(int fd);
  // The next entry other than "." and "..": 1 with `name` (NUL-terminated in place) and
  // what the listing says it is, 0 at the end, or a negative errno value when listing
  // fails.
  int Next(std::string_view& name, TEntryKind& kind);
  // Describes the entry `name` of the folder being listed: 0, or an errno value
  // (ENOENT: it vanished since it was listed; ENOSYS: this method cannot describe
  // entries on this system).
  int Stat(std::string_view name, TEntryStat& st);
  void Finish();

 private:
  struct TStream;  // the readdir state of the two methods that use it
  int NextGetdents(std::string_view& name, TEntryKind& kind);
  int NextReaddir(std::string_view& name, TEntryKind& kind);
  int OpenStream(int fd);

  TListMethod FMethod;
  int FFd = -1;
  std::unique_ptr<TStream> FStream;
  std::unique_ptr<char[]> FBuf;
  size_t FBufSize = 0;
  long FFill = 0;
  long FPos = 0;
  bool FFirstRead = true;
};
