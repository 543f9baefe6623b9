// The list of everything the user can scan (the source list of the main window, and of
// the Select Multiple dialog), without any widget: the mounted drives, the custom
// folders of the configuration and the four entries that ask for a folder, several
// sources, a dump file or a CSV file.
//
// Drives are identified by their mount point. An item's text begins with "[" + mount
// point + "]" for every drive kind; code should use Path and Kind rather than parse it.
// Portable devices are added by their own code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/source_kind.h"
#include "platform/drive_mounts.h"

class TIniFile;

struct TSourceItem {
  std::u16string Text;
  TSourceKind Kind = DT_FOLDER;
  std::u16string Path;  // mount point or folder; empty for the four browse entries
  std::string Device;   // drives: the device, image or network share behind the mount
  std::string FsType;   // drives: the mount's file-system type
};

struct TSourceList {
  std::vector<TSourceItem> Items;
  int DefaultIndex = -1;  // the item selected at first; -1 only when Items is empty

  int IndexOfText(std::u16string_view text) const;
  int IndexOfKind(TSourceKind kind) const;
  // The drive item whose mount point is `path` (a trailing slash does not matter).
  int IndexOfDrive(std::u16string_view path) const;
};

// A drive with everything its item shows, found out before the list is built so that
// building it is a pure function.
struct TDriveProbe {
  TDriveMount Mount;
  bool NtfsReadable = false;  // NTFS, and its device opens for reading here
  std::string Label;
  bool HasSize = false;
  uint64_t Size = 0;
};

// Asks the system about each mount: whether an NTFS device can be read, the label and
// the capacity. Network mounts are not asked anything (a server that is gone would make
// the list wait).
std::vector<TDriveProbe> ProbeDrives(const std::vector<TDriveMount>& mounts);

// The non-empty CustomFolder1 ... CustomFolder<NumCustomFolders> of the configuration.
std::vector<std::u16string> LoadUserFolders(const TIniFile& config);
// Replaces the section with `folders` (CustomFolder1 ... and NumCustomFolders) and
// writes the file. A name is stored encoded, so that a line break in it cannot end the
// value. Throws std::runtime_error when the file cannot be written (the configuration
// in memory holds the folders all the same).
void SaveUserFolders(TIniFile& config, const std::vector<std::u16string>& folders);

using TSizeFormatter = std::function<std::u16string(uint64_t)>;

// Drives (in the order given), then custom folders, then Select Folder, Select Multiple,
// MFT File and CSV File. The default item is the drive holding the home folder, else the
// first drive, else the first item. Sizes are shown when formatSize is given.
TSourceList BuildSourceList(const std::vector<TDriveProbe>& drives,
                            const std::vector<std::u16string>& userFolders,
                            const std::string& homeFolder, const TSizeFormatter& formatSize = {});

// The whole list for this machine and configuration (`config` may be null).
TSourceList GetDrives(const TIniFile* config, const TSizeFormatter& formatSize = {});
