#include "app/mft_helper_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/debugutils.h"
#include "base/name_codec.h"
#include "platform/helper_process.h"
#include "platform/program_path.h"
#include "platform/spool_file.h"

namespace fs = std::filesystem;

#ifndef QV_INSTALLED_MFT_HELPER
#define QV_INSTALLED_MFT_HELPER "/usr/libexec/quorvel/quorvel-mft-helper"
#endif

namespace {

std::string HelperFailure(const std::vector<std::string>& command, const THelperResult& r) {
  std::string why = r.Reason;
  if (why.empty())
    why = r.ExitStatus < 0 ? "it was ended by a signal" : "exit status " + std::to_string(r.ExitStatus);
  // pkexec answers 126 when the user dismissed the authentication dialog.
  if (!command.empty() && fs::path(command[0]).filename() == "pkexec" && r.ExitStatus == 126)
    why = "the request for administrator rights was declined";
  return "Could not read the volume through " + std::string(kMftHelperName) + ": " + why;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

}  // namespace

std::string MftHelperPath() {
  const std::string beside = ExecutableFolder() + "/" + kMftHelperName;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  return QV_INSTALLED_MFT_HELPER;
}

std::vector<std::string> MftHelperCommand(const std::string& volume) {
  return {"pkexec", MftHelperPath(), volume};
}

void LoadMftThroughHelper(TNTFS_FILES& store, const std::vector<std::string>& command,
                          const std::u16string& volumeRoot, const std::function<void(int)>& onProgress) {
  LogLine("MFT through helper: " + (command.empty() ? std::string() : command.back()));
  TSpoolFile spool(NameToBytes(volumeRoot));
  const THelperResult r = RunStreamingHelper(command, spool.Fd(), onProgress, [&store] { return store.Cancelled(); });
  if (r.Cancelled) throw std::runtime_error("Cancelled");
  if (!r.Started || r.ExitStatus != 0) throw std::runtime_error(HelperFailure(command, r));
  store.OpenMFTDump(NameFromBytes(spool.ReopenPath()));
  // The dump opened its own descriptor; the spool lives as long as that one.
  store.FRootName = volumeRoot;
  store.SetPathDelimiter(u'/');
}

uint64_t DumpMFTThroughHelper(const std::vector<std::string>& command, const std::string& fileName,
                              const std::string& volumeRoot, const std::function<void(int)>& onProgress) {
  const fs::path target = fs::absolute(fs::path(fileName));
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw std::runtime_error("Could not create folder " + target.parent_path().string() + ": " + ec.message());
  if (!volumeRoot.empty() && SameFileSystem(target.parent_path().string(), volumeRoot))
    throw std::runtime_error("The MFT dump cannot be written to the volume being dumped (" + volumeRoot + ")");

  const std::string partial = target.string() + ".part";
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Could not create " + partial + ": " + std::strerror(errno));
  try {
    const THelperResult r = RunStreamingHelper(command, fd, onProgress);
    if (!r.Started || r.ExitStatus != 0) throw std::runtime_error(HelperFailure(command, r));
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    fd = -1;
    if (!synced || !closed) throw std::runtime_error("Could not write " + partial + ": " + std::strerror(errno));
    fs::rename(partial, target);
    return r.Bytes;
  } catch (...) {
    if (fd >= 0) ::close(fd);
    fs::remove(partial, ec);
    throw;
  }
}
