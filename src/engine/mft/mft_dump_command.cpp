#include "engine/mft/mft_dump_command.h"

#include <filesystem>
#include <stdexcept>

#include "base/name_codec.h"
#include "base/output_name.h"
#include "platform/file_entry.h"
#include "platform/ntfs_volume.h"
#include "platform/output_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kStreamBuffer = 1024 * 1024;

// Writing the dump into the very file system being read would change the table while
// it is copied, and Quorvel never writes to a volume it scans.
void RefuseSameFileSystem(const TNtfsVolume& volume, const fs::path& folder) {
  if (!volume.MountPoint().empty() && OnSameFileSystem(folder.string(), volume.MountPoint()))
    throw std::runtime_error("The MFT dump cannot be written to the volume being dumped (" +
                             volume.MountPoint() + ")");
}

}  // namespace

std::string ExpandDumpFileName(const std::string& pattern, const std::tm& start) {
  std::string name = ExpandNamePlaceholders(pattern, start);
  if (!fs::path(name).has_extension()) name += ".mft";
  return name;
}

uint64_t DumpMFTToFile(const std::u16string& source, const std::string& fileName,
                       const TNFTS_OnProgress& onProgress) {
  TNTFS_FILES store(VolumeSource, source);
  store.OnProgress = onProgress;

  const fs::path target = fs::absolute(fs::path(fileName));
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw std::runtime_error("Could not create folder " + target.parent_path().string() + ": " + ec.message());
  RefuseSameFileSystem(*store.Volume(), target.parent_path());

  // Put in place only once complete, so a failed dump neither leaves a truncated file
  // that would read as a bare table nor spoils an older dump.
  TOutputFile file(target.string(), kStreamBuffer);
  TOutputStream out(file);
  store.SaveFileToStream(*store.GetMFTRecord(), out, true);
  file.Commit();
  return store.GetMFTRecord()->FileSize;
}
