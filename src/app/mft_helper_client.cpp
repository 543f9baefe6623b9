/*
 * Starts the privileged MFT helper and takes its output stream in one of two ways. MftHelperPath
 * prefers a helper beside the running executable and otherwise uses the installed path, and the
 * command builders put pkexec in front of it. LoadMftThroughHelper spools the stream into a
 * temporary file and opens that file as the store's dump. DumpMFTThroughHelper streams into an
 * output file that is committed only when the helper succeeds. Both turn a cancelled, unstarted or
 * failed helper into an exception, and HelperFailure builds the message.
 */
#include "app/mft_helper_client.h"

#include <filesystem>
#include <stdexcept>

#include "app/debugutils.h"
#include "base/name_codec.h"
#include "platform/file_entry.h"
#include "platform/helper_process.h"
#include "platform/output_file.h"
#include "platform/program_path.h"
#include "platform/spool_file.h"

namespace fs = std::filesystem;

#ifndef QV_INSTALLED_MFT_HELPER
// The build can define this path itself; this default applies only when it does not.
#define QV_INSTALLED_MFT_HELPER "/usr/libexec/quorvel/quorvel-mft-helper"
#endif

namespace {

std::string HelperFailure(const std::vector<std::string>& command, const THelperResult& r) {
  std::string why = r.Reason;
  // With no reason from the helper, a negative status is reported as a signal and any other as its
  // number, for example "exit status 3".
  if (why.empty())
    why = r.ExitStatus < 0 ? "it was ended by a signal" : "exit status " + std::to_string(r.ExitStatus);
  // pkexec answers 126 when the user dismissed the authentication dialog.
  if (!command.empty() && fs::path(command[0]).filename() == "pkexec" && r.ExitStatus == 126)
    why = "the request for administrator rights was declined";
  return "Could not read the volume through " + std::string(kMftHelperName) + ": " + why;
}

}  // namespace

std::string MftHelperPath() {
  const std::string beside = ExecutableFolder() + "/" + kMftHelperName;
  if (IsExecutableFile(beside)) return beside;
  return QV_INSTALLED_MFT_HELPER;
}

std::vector<std::string> MftHelperCommand(const std::string& volume) {
  return {"pkexec", MftHelperPath(), volume};
}

std::vector<std::string> OverrideHelperCommand() { return {"pkexec", MftHelperPath(), "--write-overrides"}; }

void LoadMftThroughHelper(TNTFS_FILES& store, const std::vector<std::string>& command,
                          const std::u16string& volumeRoot, const std::function<void(int)>& onProgress) {
  LogLine("MFT through helper: " + (command.empty() ? std::string() : command.back()));
  TSpoolFile spool(NameToBytes(volumeRoot));
  const THelperResult r = RunStreamingHelper(command, spool.Fd(), onProgress, [&store] { return store.Cancelled(); });
  // Cancellation is checked before the exit status, so a cancelled helper reports "Cancelled"
  // instead of the status it was ended with.
  if (r.Cancelled) throw std::runtime_error("Cancelled");
  if (!r.Started || r.ExitStatus != 0) throw std::runtime_error(HelperFailure(command, r));
  store.OpenMFTDump(NameFromBytes(spool.ReopenPath()));
  // The dump opened its own descriptor; the spool lives as long as that one.
  store.FRootName = volumeRoot;
  store.SetPathDelimiter(u'/');
}

uint64_t DumpMFTThroughHelper(const std::vector<std::string>& command, const std::string& fileName,
                              const std::string& volumeRoot, const std::function<void(int)>& onProgress,
                              const std::function<bool()>& cancelled) {
  const fs::path target = fs::absolute(fs::path(fileName));
  std::error_code ec;
  // The error goes into ec instead of being thrown, so the message can name the folder.
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw std::runtime_error("Could not create folder " + target.parent_path().string() + ": " + ec.message());
  // An empty volumeRoot skips this check.
  if (!volumeRoot.empty() && OnSameFileSystem(target.parent_path().string(), volumeRoot))
    throw std::runtime_error("The MFT dump cannot be written to the volume being dumped (" + volumeRoot + ")");

  // The helper's stream goes straight into the file, which is put in place only when
  // the helper succeeded: a failed dump never leaves a truncated file.
  TOutputFile file(target.string());
  const THelperResult r = RunStreamingHelper(command, file.Descriptor(), onProgress, cancelled);
  if (r.Cancelled) throw std::runtime_error("Cancelled");
  if (!r.Started || r.ExitStatus != 0) throw std::runtime_error(HelperFailure(command, r));
  file.Commit();
  return r.Bytes;
}
