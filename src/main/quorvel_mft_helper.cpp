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
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "platform/file_entry.h"
#include "platform/ntfs_volume.h"
#include "platform/output_file.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "quorvel-mft-helper: %s\n", why.c_str());
  return 1;
}

void CheckSource(const std::string& path, bool raisedRights) {
  const TFileKind kind = FileKindOf(path);
  if (kind == TFileKind::Missing) throw std::runtime_error(path + ": no such device or folder");
  if (kind == TFileKind::BlockDevice || kind == TFileKind::Folder) return;
  if (kind == TFileKind::File && !raisedRights) return;
  throw std::runtime_error(path + " is not a block device or the mount point of an NTFS file system");
}

// The dump goes to a pipe; a terminal would only show noise, and a file on the volume
// being read would change the very table being copied.
void CheckOutput(const TOutputFile& out, const TNtfsVolume& volume) {
  if (out.IsTerminal()) throw std::runtime_error("standard output is a terminal; the dump is binary");
  if (!volume.MountPoint().empty() && out.WritesOntoFileSystemOf(volume.MountPoint()))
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
    TOutputFile out(TOutputFile::TStandardOutput{}, 1 << 20);
    CheckOutput(out, *store.Volume());
    int last = -1;
    store.OnProgress = [&last](int, int percent, int64_t, int64_t) {
      if (percent == last) return;
      last = percent;
      std::fprintf(stderr, "progress %d\n", percent);
      std::fflush(stderr);
    };
    TOutputStream stream(out);
    store.SaveFileToStream(*store.GetMFTRecord(), stream, true);
    out.Commit();
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
