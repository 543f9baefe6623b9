// A folder tree made by a test: a fresh folder under $TMPDIR, else in memory (/dev/shm,
// where removing many thousands of entries takes no time, unlike a disk mounted with
// discard), else under /tmp; helpers to fill it with files, links and odd names; and
// removal afterwards (also of trees deeper than any path the system accepts, and of
// unreadable folders).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

class TTempFolder {
 public:
  TTempFolder() {
    std::string tmpl = Base() + "/qv-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    FPath = buf.data();
    chmod(FPath.c_str(), 0755);  // others (a test running without privileges) may look in
  }
  ~TTempFolder() {
    // GNU rm works relative to open folders, so depth and path length do not matter;
    // it is given back write permission on everything first.
    Run({"chmod", "-R", "u+rwx", FPath});
    Run({"rm", "-rf", "--one-file-system", FPath});
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& rel) const { return FPath + "/" + rel; }

  void Dir(const std::string& rel, mode_t mode = 0755) const {
    if (mkdir((*this / rel).c_str(), mode) != 0) Fail("mkdir", rel);
  }
  // A file of `size` bytes; only the first `written` bytes (all when -1) hold data, the
  // rest is a hole.
  void File(const std::string& rel, uint64_t size, int64_t written = -1, mode_t mode = 0644) const {
    int fd = open((*this / rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) Fail("create", rel);
    uint64_t n = written < 0 ? size : static_cast<uint64_t>(written);
    std::string chunk(65536, 'q');
    for (uint64_t done = 0; done < n;) {
      size_t part = static_cast<size_t>(std::min<uint64_t>(chunk.size(), n - done));
      if (write(fd, chunk.data(), part) != static_cast<ssize_t>(part)) Fail("write", rel);
      done += part;
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) Fail("truncate", rel);
    close(fd);
  }
  void HardLink(const std::string& existing, const std::string& rel) const {
    if (link((*this / existing).c_str(), (*this / rel).c_str()) != 0) Fail("link", rel);
  }
  void SymLink(const std::string& target, const std::string& rel) const {
    if (symlink(target.c_str(), (*this / rel).c_str()) != 0) Fail("symlink", rel);
  }
  // Last modification and access time, in seconds since 1970 (UTC), not following links.
  void Times(const std::string& rel, int64_t seconds) const {
    timespec t[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (utimensat(AT_FDCWD, (*this / rel).c_str(), t, AT_SYMLINK_NOFOLLOW) != 0) Fail("utimensat", rel);
  }

  static int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string Base() {
    const char* env = std::getenv("TMPDIR");
    if (env && *env) return env;
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == kTmpfsMagic && access("/dev/shm", W_OK) == 0)
      return "/dev/shm";
    return "/tmp";
  }
  [[noreturn]] static void Fail(const char* what, const std::string& rel) {
    throw std::runtime_error(std::string(what) + " failed for " + rel);
  }
  std::string FPath;
};
