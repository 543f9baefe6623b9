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
//
// `quorvel-mft-helper --write-overrides` is the other privileged job: the program asked
// for administrator rights and its settings changed, so the administrator's override
// file follows them. The current values come on standard input as an INI text; the
// helper reads the override file itself and changes only the values of keys that are
// already there and may be overridden, exactly as an administrator's own program
// would (app/config_overrides.h). Under pkexec the environment is not trusted, so the
// file is always the one under /etc/xdg.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/config_overrides.h"
#include "app/ini_file.h"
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

// Reads at most `limit` bytes of standard input; more is an error.
std::string ReadStandardInput(size_t limit) {
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    text.append(buffer, n);
    if (text.size() > limit) throw std::runtime_error("the values on standard input are too long");
  }
  return text;
}

int WriteOverrides(bool raisedRights) {
  try {
    const std::string file = OverrideFilePath(raisedRights ? nullptr : std::getenv("XDG_CONFIG_DIRS"));
    TIniFile values;
    values.LoadFromText(ReadStandardInput(1 << 20));
    std::string problem;
    const auto text = OverrideWriteBack(file, false, values, &problem);
    if (!problem.empty()) return Fail(problem);
    if (text) ReplaceOverrideFile(file, *text);
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--write-overrides") return WriteOverrides(std::getenv("PKEXEC_UID") != nullptr);
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-')
    return Fail("usage: quorvel-mft-helper DEVICE-OR-MOUNT-POINT > DUMP, or quorvel-mft-helper --write-overrides < VALUES");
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
