/*
 * Builds the list of scan sources without any widget. ProbeDrives asks the system about each
 * mount; LoadUserFolders reads the custom folders from the configuration; BuildSourceList turns
 * both into items in a fixed order and picks the default one. GetDrives chains these three for
 * this machine, and SaveUserFolders writes the custom folders back. The IndexOf lookups return the
 * first matching item's index, or -1.
 */
#include "app/source_list.h"

#include "app/config_keys.h"
#include "app/config_text.h"
#include "app/debugutils.h"
#include "app/ini_file.h"
#include "app/int_text.h"
#include "base/translate.h"
#include "base/name_codec.h"
#include "platform/disk_space.h"
#include "platform/user_folders.h"

namespace {

// Keeps a lone "/" intact: "/home//" becomes "/home" and "/" stays "/", so IndexOfDrive matches a
// mount point given with or without a trailing slash.
std::u16string_view WithoutTrailingSlash(std::u16string_view path) {
  while (path.size() > 1 && path.back() == u'/') path.remove_suffix(1);
  return path;
}

// "/home" holds "/home" and "/home/x", not "/homework"; "/" holds every absolute path.
bool Holds(std::string_view mountPoint, std::string_view path) {
  // The root needs its own case, because the general test would require a slash right after "/"
  // and would reject "/home".
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  return path.starts_with(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

TSourceKind KindOf(const TDriveProbe& d) {
  switch (d.Mount.Kind) {
    case TDriveMountKind::Network: return DT_NETWORK;
    case TDriveMountKind::Bind: return DT_SUBST;
    case TDriveMountKind::Local: break;
  }
  // Only a local mount can be DT_NTFSDRIVE. A local NTFS mount whose device cannot be opened falls
  // back to DT_DRIVE and is walked like any other file system.
  return d.Mount.NtfsType && d.NtfsReadable ? DT_NTFSDRIVE : DT_DRIVE;
}

std::u16string DriveText(const TDriveProbe& d, const TSizeFormatter& formatSize) {
  // For example, a local drive reads "[/mnt/data] Data (500 GB)", while a network mount reads
  // "[/mnt/share] (server:/export)" with no label or size.
  std::u16string text = u"[" + NameFromBytes(d.Mount.MountPoint) + u"]";
  // Network and bind mounts show what they stand for, like a mapped drive its target.
  if (d.Mount.Kind == TDriveMountKind::Network) return text + u" (" + NameFromBytes(d.Mount.Source) + u")";
  if (d.Mount.Kind == TDriveMountKind::Bind) return text + u" (" + NameFromBytes(d.Mount.BindTarget) + u")";
  if (!d.Label.empty()) text += u" " + NameFromBytes(d.Label);
  if (d.HasSize && formatSize) text += u" (" + formatSize(d.Size) + u")";
  return text;
}

}  // namespace

int TSourceList::IndexOfText(std::u16string_view text) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Text == text) return static_cast<int>(i);
  return -1;
}

int TSourceList::IndexOfKind(TSourceKind kind) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Kind == kind) return static_cast<int>(i);
  return -1;
}

int TSourceList::IndexOfDrive(std::u16string_view path) const {
  path = WithoutTrailingSlash(path);
  for (size_t i = 0; i < Items.size(); ++i)
    if (IsDriveKind(Items[i].Kind) && Items[i].Path == path) return static_cast<int>(i);
  return -1;
}

std::vector<TDriveProbe> ProbeDrives(const std::vector<TDriveMount>& mounts) {
  std::vector<TDriveProbe> probes;
  for (const TDriveMount& m : mounts) {
    TDriveProbe p;
    p.Mount = m;
    if (m.Kind != TDriveMountKind::Network) {
      if (m.NtfsType) p.NtfsReadable = IsReadableNtfsDevice(m.Source);
      // A label is looked up only for sources under /dev/. A bind mount still gets its capacity
      // asked.
      if (m.Source.starts_with("/dev/")) p.Label = VolumeLabel(m.Source);
      TDiskSpace space;
      if (QueryDiskSpace(m.MountPoint, space)) {
        p.HasSize = true;
        p.Size = space.Total;
      }
    }
    probes.push_back(std::move(p));
  }
  return probes;
}

std::vector<std::u16string> LoadUserFolders(const TIniFile& config) {
  std::vector<std::u16string> folders;
  // The count is clamped to 0..100000, and names are numbered from 1. An empty entry is skipped,
  // but the entries after it are still read.
  const int64_t count = IntegerOr(config.ReadString(kCustomFoldersSection, "NumCustomFolders", "0"), 0, 0, 100000);
  for (int64_t i = 1; i <= count; ++i) {
    const std::string folder = config.ReadString(kCustomFoldersSection, "CustomFolder" + std::to_string(i), "");
    if (!folder.empty()) folders.push_back(DecodeConfigText(folder));
  }
  return folders;
}

void SaveUserFolders(TIniFile& config, const std::vector<std::u16string>& folders) {
  // A file that could not be read is never written (it would lose the settings not
  // seen); the user must hear that these folders are not kept either.
  if (config.ReadOnly()) throw std::runtime_error("Could not read " + config.FileName());
  // Erasing first drops entries numbered above the new count. Renumbering densely from 1 closes
  // any gaps left by empty entries.
  config.EraseSection(kCustomFoldersSection);
  int64_t n = 0;
  for (const std::u16string& folder : folders)
    config.WriteString(kCustomFoldersSection, "CustomFolder" + std::to_string(++n), EncodeConfigText(folder));
  config.WriteInteger(kCustomFoldersSection, "NumCustomFolders", n);
  config.UpdateFile();
}

TSourceList BuildSourceList(const std::vector<TDriveProbe>& drives,
                            const std::vector<std::u16string>& userFolders, const std::string& homeFolder,
                            const TSizeFormatter& formatSize) {
  TSourceList list;
  // Holds the winning mount point's length plus one, so the longest mount point holding home wins.
  // For home "/home/me", "/" scores 2 and "/home" scores 6, so "/home" becomes the default. The
  // strict comparison keeps the first of two equal scores.
  size_t bestHold = 0;
  for (const TDriveProbe& d : drives) {
    TSourceItem item;
    item.Kind = KindOf(d);
    item.Text = DriveText(d, formatSize);
    item.Path = NameFromBytes(d.Mount.MountPoint);
    item.Device = d.Mount.Source;
    item.FsType = d.Mount.FsType;
    const int index = static_cast<int>(list.Items.size());
    list.Items.push_back(std::move(item));
    // The drive the user's home lies on is where a scan most likely starts.
    if (!homeFolder.empty() && Holds(d.Mount.MountPoint, homeFolder) && d.Mount.MountPoint.size() + 1 > bestHold) {
      bestHold = d.Mount.MountPoint.size() + 1;
      list.DefaultIndex = index;
    }
  }
  // No drive holds the home folder, so the first drive becomes the default.
  if (list.DefaultIndex < 0 && !list.Items.empty()) list.DefaultIndex = 0;

  // A custom folder's text and path are the same string.
  for (const std::u16string& folder : userFolders) list.Items.push_back({folder, DT_USERFOLDER, folder, {}, {}});

  list.Items.push_back({u"<" + Translate(u"选择文件夹") + u"...>", DT_FOLDER, {}, {}, {}});
  list.Items.push_back({u"<" + Translate(u"选择多个") + u"...>", DT_MULTIPLE, {}, {}, {}});
  list.Items.push_back({u"<" + Translate(u"MFT 文件") + u">", DT_MFTFILE, {}, {}, {}});
  list.Items.push_back({u"<" + Translate(u"CSV 文件") + u">", DT_CSVFILE, {}, {}, {}});
  // Only reached with no drives. Index 0 is then the first custom folder or Select Folder, since
  // the four browse entries make the list non-empty.
  if (list.DefaultIndex < 0) list.DefaultIndex = 0;
  return list;
}

TSourceList GetDrives(const TIniFile* config, const TSizeFormatter& formatSize) {
  LogLine("GetDrives Start");
  LogLine("GetDriveLetters");
  const std::vector<TDriveProbe> drives = ProbeDrives(ReadDriveMounts());
  LogLine("LoadUserFolders");
  // A null configuration gives no custom folders.
  const std::vector<std::u16string> folders = config ? LoadUserFolders(*config) : std::vector<std::u16string>{};
  LogLine("DisplayDrivesEx");
  TSourceList list = BuildSourceList(drives, folders, HomeFolder(), formatSize);
  LogLine("DoDrives Complete");
  return list;
}
