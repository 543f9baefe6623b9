/*
 * Creates a scratch file with no name in any folder, in the first temporary folder that works and
 * is not on the file system being read; the file disappears when its descriptor closes.
 */
#include "platform/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/file_entry.h"

namespace {

int CreateUnlinked(const std::string& folder) {
  // O_TMPFILE takes the folder itself and yields a nameless file with mode 0600.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without O_TMPFILE: a named file, removed at once.
  std::string name = folder + "/quorvel-spool-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

TSpoolFile::TSpoolFile(const std::string& avoidPath) {
  std::vector<std::string> folders;
  if (const char* t = std::getenv("TMPDIR"); t && *t) folders.emplace_back(t);
  folders.emplace_back("/var/tmp");
  folders.emplace_back("/tmp");
  std::string why = "no temporary folder";
  for (const std::string& folder : folders) {
    // The spool is kept off the volume being read; the reason is kept for the error if no folder
    // remains.
    if (!avoidPath.empty() && OnSameFileSystem(folder, avoidPath)) {
      why = folder + " lies on the volume being read";
      continue;
    }
    FFd = CreateUnlinked(folder);
    if (FFd >= 0) {
      FFolder = folder;
      return;
    }
    why = folder + ": " + std::strerror(errno);
  }
  throw std::runtime_error("Could not create a temporary file (" + why + ")");
}

TSpoolFile::~TSpoolFile() {
  if (FFd >= 0) ::close(FFd);
}

// Gives a path by which the spool can be opened again while its descriptor stays open.
std::string TSpoolFile::ReopenPath() const { return "/proc/self/fd/" + std::to_string(FFd); }
