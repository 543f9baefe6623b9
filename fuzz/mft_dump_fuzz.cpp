// Opens arbitrary bytes as a .MFT dump (trailer or none) and reads it through the whole
// MFT pipeline: a lying trailer, record size or length must end in a clear error, never
// a read outside the file or an allocation sized from the file's claims.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/store/ntfs_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("mft-dump-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::u16string path = [] {
    const std::string p = "/proc/self/fd/" + std::to_string(fd);
    return std::u16string(p.begin(), p.end());
  }();
  try {
    TNTFS_FILES store(DumpSource, path);
    store.ProcessMFTRecords();
    store.CalculateDirSizes(true, false, false, false, false);
    for (const TMFT_RECORD* r : store.FFileList)
      if (r) (void)store.GetFullPath(r);
  } catch (const std::exception&) {
    // Refused at opening: fine, as long as it is refused cleanly.
  }
  return 0;
}
