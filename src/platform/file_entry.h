// Single entries of the file system by path, for decisions taken before anything is
// opened: whether a command-line target is a folder, a file or a device, whether a
// folder exists, whether two paths share a file system, and removing one file.
#pragma once

#include <string>

enum class TFileKind { Missing, Folder, File, BlockDevice, Other };

// The kind of what `path` names, following symbolic links; Missing when it cannot be
// looked up at all.
TFileKind FileKindOf(const std::string& path);

// The process's real user may open `path` for reading (what the user who started the
// program may do, not what raised rights would allow).
bool MayRead(const std::string& path);
// The same for writing.
bool MayWrite(const std::string& path);

// True when both paths exist and lie on one file system.
bool OnSameFileSystem(const std::string& a, const std::string& b);

// True when this process may run the file.
bool IsExecutableFile(const std::string& path);

// Removes the file (never a folder, not even an empty one). Empty when it is gone, also
// when it was not there; otherwise the system's reason.
std::string RemoveFile(const std::string& path);

// Owner, group and permissions of the entry itself (a link is described, not followed).
struct TEntryOwnership {
  bool Found = false;
  std::string Owner;  // the user's name, or the number when it has none
  std::string Group;
  std::string Permissions;  // "drwxr-xr-x"
  bool Link = false;
  std::string LinkTarget;
};
TEntryOwnership OwnershipOf(const std::string& path);
