// Removing scanned entries: for good, or into the freedesktop trash. Paths are the exact
// bytes of the names (a name need not be UTF-8), always absolute, and always inside
// `root`, the scanned source they came from.
//
// The way from the root to the entry is opened one folder at a time without following
// links, so a folder that was replaced by a link since the scan is never gone through;
// an entry that is a link is removed itself, never what it points to; removing a folder
// stays on its file system (a file system mounted below it is left alone, and that
// folder then stays).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct TRemovalResult {
  bool Ok = false;
  bool Cancelled = false;
  uint64_t EntriesRemoved = 0;
  std::string Error;  // what went wrong, with the path it happened at
};

// Removes `path` and, for a folder, everything in it. `cancel` is read between entries;
// `removed` (optional) counts the entries removed so far, for a progress display on
// another thread.
TRemovalResult RemoveForGood(const std::string& root, const std::string& path, const std::atomic<bool>* cancel = nullptr,
                             std::atomic<uint64_t>* removed = nullptr);

enum class TTrashOutcome { Moved, NoTrash, Failed };
struct TTrashResult {
  TTrashOutcome Outcome = TTrashOutcome::Failed;
  std::string TrashFolder;  // the trash used (its folder holding files/ and info/)
  std::string TrashedName;  // the entry's name inside files/
  std::string Error;
};

// Moves `path` into a trash on its own file system: the user's home trash
// ($XDG_DATA_HOME/Trash) when it is on the same file system, else the file system's
// top-folder trash (.Trash/$uid in a sticky .Trash that is no link, or .Trash-$uid).
// NoTrash when neither can be used (the caller asks before deleting for good).
TTrashResult MoveToTrash(const std::string& root, const std::string& path);

// The trash's Path= value: bytes other than unreserved ones and '/' as %XX.
std::string TrashInfoEscape(const std::string& bytes);
