#include "engine/mft/mft_dump_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "base/name_codec.h"
#include "base/output_name.h"
#include "platform/ntfs_volume.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kStreamBuffer = 1024 * 1024;

// Writing the dump into the very file system being read would change the table while
// it is copied, and Quorvel never writes to a volume it scans.
void RefuseSameFileSystem(const TNtfsVolume& volume, const fs::path& folder) {
  if (volume.MountPoint().empty()) return;
  struct stat target {}, mounted {};
  if (::stat(folder.c_str(), &target) == 0 && ::stat(volume.MountPoint().c_str(), &mounted) == 0 &&
      target.st_dev == mounted.st_dev)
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

  // Written under a temporary name and renamed at the end, so a failed dump neither
  // leaves a truncated file that would read as a bare table nor spoils an older dump.
  const fs::path partial = target.string() + ".part";
  std::vector<char> buffer(kStreamBuffer);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.open(partial, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Could not create " + partial.string());
  try {
    store.SaveFileToStream(*store.GetMFTRecord(), out, true);
    out.close();
    if (out.fail()) throw std::runtime_error("Could not write " + partial.string());
    fs::rename(partial, target);
  } catch (...) {
    out.close();
    fs::remove(partial, ec);
    throw;
  }
  return store.GetMFTRecord()->FileSize;
}
