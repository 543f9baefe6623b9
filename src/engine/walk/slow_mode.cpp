// DoSlowMode: a store filled by walking a folder tree (parallel_walk.h says how the walk
// works). This part makes the root, runs the walk, and starts over with the plain
// method on one thread when a walking thread failed.
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/name_codec.h"
#include "engine/store/fresh_root.h"
#include "engine/store/ntfs_files.h"
#include "engine/walk/parallel_walk.h"

namespace {

// The root keeps the name it was asked for, less a trailing delimiter ("/" stays "/").
std::u16string RootName(const std::u16string& source) {
  std::u16string name = source;
  while (name.size() > 1 && name.back() == u'/') name.pop_back();
  return name;
}

}  // namespace

TRecordAllocator& TNTFS_FILES::NewWalkAllocator() {
  FWalkAllocators.push_back(std::make_unique<TRecordAllocator>());
  return *FWalkAllocators.back();
}

void TNTFS_FILES::DoSlowMode(const std::u16string& FilterInclude,
                             const std::u16string& FilterExclude, bool FilterFullPath) {
  // The include expression is never applied while walking: a folder that fails it may
  // still hold entries that pass.
  (void)FilterInclude;
  std::unique_ptr<TWalkExclusion> exclusion;
  if (!FilterExclude.empty()) {
    if (!ExclusionParser)
      throw std::logic_error("An exclude filter was given but no filter language is available");
    exclusion = ExclusionParser(FilterExclude, FilterFullPath);
  }
  DoSlowMode(exclusion.get());
}

void TNTFS_FILES::DoSlowMode(const TWalkExclusion* exclusion) {
  // A device is never looked for among local folders, not even when it is gone: its
  // name is the device's to choose and must not lead to a walk of this machine.
  if (FMTPDevMan) {
    DoDeviceScan(exclusion);
    return;
  }
  const std::u16string rootName = RootName(FSource);
  const std::string rootPath = NameToBytes(rootName);

  PMFT_RECORD root = StartFromFreshRoot(*this, rootName);

  int64_t files = 0, folders = 0;
  auto report = [&]() {
    if (OnProgress) OnProgress(index, 100, files, folders);
  };
  const int fd = OpenFolderPath(rootPath.c_str());
  if (fd < 0) {
    // Nothing to walk: say why rather than show an empty folder as if it were one.
    SetError("Cannot read folder " + rootPath + ": " + std::strerror(errno));
    report();
    return;
  }
  // The root stays open for the whole walk: every folder is reached from it, so the
  // walk stays in the tree it started in even if the root's path changes meanwhile.
  const struct TCloseRoot {
    int Fd;
    ~TCloseRoot() { CloseFolder(Fd); }
  } closeRoot{fd};
  TEntryStat st;
  if (StatOpenFolder(fd, st) == 0) {
    root->ModifiedDate = UnixTimeToDateTime(st.Mtime);
    root->LastAccessDate = UnixTimeToDateTime(st.Atime);
    root->CreatedDate = UnixTimeToDateTime(st.HasBtime ? st.Btime : st.Ctime);
  }
  if (const uint32_t unit = AllocationUnitOf(fd)) FBytesPerCluster = unit;

  try {
    TSlowScan walk(*this, root, rootPath, fd, exclusion, ForceFindFirstScan);
    walk.Run();
    files = walk.totfiles.load();
    folders = walk.totfolders.load();
  } catch (const std::exception&) {
    // Every thread of the failed walk has stopped by now. Walk again, the plain way,
    // from nothing but the root: what the failed walk added must not count twice.
    const TDateTime modified = root->ModifiedDate, accessed = root->LastAccessDate,
                    created = root->CreatedDate;
    root = StartFromFreshRoot(*this, rootName);
    root->ModifiedDate = modified;
    root->LastAccessDate = accessed;
    root->CreatedDate = created;
    try {
      TSlowScan walk(*this, root, rootPath, fd, exclusion, /*forceFindFirst=*/true);
      walk.Run();
      files = walk.totfiles.load();
      folders = walk.totfolders.load();
    } catch (const std::exception& second) {
      SetError(second.what());
    }
  }
  report();
}
