// quorvel-mft-helper: the only part of Quorvel that runs with raised rights.
//
// Reading an NTFS volume's Master File Table directly needs read access to its block
// device, which an ordinary desktop user does not have. Rather than running the whole
// program as root, Quorvel starts this small program through pkexec. It opens the one
// volume it is given, read-only, and writes its Master File Table to standard output
// in the .MFT dump format; Quorvel reads that stream like a dump file and roots the
// tree at the mount point. Progress goes to standard error as "progress N" lines, and
// a failure as one line with the reason; the exit status is 0 only when the whole dump
// was written.
//
// Started through pkexec (PKEXEC_UID is set) it accepts only block devices and the
// mount points of NTFS file systems, never a plain file: reading a file as root that
// the user could not read is not what the raised rights are for. Called directly it
// has only its caller's rights, and an image file is accepted too.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "platform/fd_output.h"
#include "platform/ntfs_volume.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "quorvel-mft-helper: %s\n", why.c_str());
  return 1;
}

void CheckSource(const std::string& path, bool raisedRights) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": no such device or folder");
  if (S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode)) return;
  if (S_ISREG(st.st_mode) && !raisedRights) return;
  throw std::runtime_error(path + " is not a block device or the mount point of an NTFS file system");
}

// The dump goes to a pipe; a terminal would only show noise, and a file on the volume
// being read would change the very table being copied.
void CheckOutput(const TNtfsVolume& volume) {
  if (::isatty(STDOUT_FILENO)) throw std::runtime_error("standard output is a terminal; the dump is binary");
  struct stat out {}, mounted {};
  if (!volume.MountPoint().empty() && ::fstat(STDOUT_FILENO, &out) == 0 &&
      ::stat(volume.MountPoint().c_str(), &mounted) == 0 && S_ISREG(out.st_mode) &&
      out.st_dev == mounted.st_dev)
    throw std::runtime_error("the dump cannot be written to the volume being read (" + volume.MountPoint() + ")");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-')
    return Fail("usage: quorvel-mft-helper DEVICE-OR-MOUNT-POINT > DUMP");
  const std::string source = argv[1];
  const bool raisedRights = std::getenv("PKEXEC_UID") != nullptr;
  try {
    CheckSource(source, raisedRights);
    TNTFS_FILES store(VolumeSource, NameFromBytes(source));
    CheckOutput(*store.Volume());
    int last = -1;
    store.OnProgress = [&last](int, int percent, int64_t, int64_t) {
      if (percent == last) return;
      last = percent;
      std::fprintf(stderr, "progress %d\n", percent);
      std::fflush(stderr);
    };
    TFdOutputStream out(STDOUT_FILENO);
    store.SaveFileToStream(*store.GetMFTRecord(), out, true);
    out.flush();
    if (!out) throw std::runtime_error("could not write the dump to standard output");
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
