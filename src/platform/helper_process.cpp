/*
 * Runs a helper with stdin on /dev/null and stdout and stderr on two pipes, then polls both:
 * stdout bytes are copied to the caller's descriptor and counted, while stderr is split into lines
 * that report progress or keep the last other line as the reason. The loop ends when both pipes
 * close, the caller cancels or a write fails; once started, the child is waited for, and a write
 * failure is rethrown only after that.
 */
#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

constexpr size_t kCopyBuffer = 1 << 20;
// Longer stderr lines are cut at this size; the rest is dropped up to the newline.
constexpr size_t kMaxStderrLine = 4096;

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw std::runtime_error(std::string("Could not write the helper's output: ") + std::strerror(errno));
    data += w;
    n -= static_cast<size_t>(w);
  }
}

class TStderrLines {
 public:
  TStderrLines(const std::function<void(int)>& onProgress, std::string& reason)
      : FOnProgress(onProgress), FReason(reason) {}
  void Add(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (data[i] == '\n')
        Line();
      else if (FLine.size() < kMaxStderrLine)
        FLine += data[i];
    }
  }
  void Finish() {
    if (!FLine.empty()) Line();
  }

 private:
  void Line() {
    // A line "progress 42" reports 42; "progress 42%" or "progress 120" is ignored rather than
    // taken as the reason, and any other non-empty line replaces the previous reason.
    if (FLine.rfind("progress ", 0) == 0) {
      char* end = nullptr;
      const long p = std::strtol(FLine.c_str() + 9, &end, 10);
      if (end && *end == 0 && p >= 0 && p <= 100 && FOnProgress) FOnProgress(static_cast<int>(p));
    } else if (!FLine.empty()) {
      FReason = FLine;
    }
    FLine.clear();
  }
  const std::function<void(int)>& FOnProgress;
  std::string& FReason;
  std::string FLine;
};

}  // namespace

THelperResult RunStreamingHelper(const std::vector<std::string>& argv, int outFd,
                                 const std::function<void(int)>& onProgress,
                                 const std::function<bool()>& cancelled) {
  THelperResult result;
  if (argv.empty()) {
    result.Reason = "no helper program given";
    return result;
  }
  int out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; dup2 in the file actions gives the
  // child copies without the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    result.Reason = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    result.Reason = std::string("pipe: ") + std::strerror(errno);
    ::close(out[0]), ::close(out[1]);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // After this the parent closes its write ends, so each read end reports end of file once the
  // helper and its children have closed theirs.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]), ::close(err[0]);
    // posix_spawnp returns the error number rather than setting errno.
    result.Reason = "could not start " + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  result.Started = true;

  TStderrLines lines(onProgress, result.Reason);
  std::vector<char> buffer(kCopyBuffer);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  std::string writeError;
  while (open > 0) {
    if (cancelled && cancelled()) {
      result.Cancelled = true;
      break;
    }
    // The 100 ms timeout keeps the cancel check running even while the helper is silent.
    const int n = ::poll(fds, 2, 100);
    if (n < 0 && errno != EINTR) break;
    for (pollfd& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(p.fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes or an error closes that pipe; the loop ends once both are closed.
      if (got <= 0) {
        ::close(p.fd);
        p.fd = -1;
        --open;
        continue;
      }
      if (p.fd == out[0]) {
        try {
          WriteAll(outFd, buffer.data(), static_cast<size_t>(got));
        } catch (const std::exception& e) {
          writeError = e.what();
        }
        result.Bytes += static_cast<uint64_t>(got);
      } else {
        lines.Add(buffer.data(), static_cast<size_t>(got));
      }
    }
    // A failed write stops the copying; its exception is held until the child has been waited for.
    if (!writeError.empty()) break;
  }
  lines.Finish();
  // Closing our ends makes a helper that is still writing end with a broken pipe.
  for (pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A helper ended by a signal reports -1.
  result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!writeError.empty()) throw std::runtime_error(writeError);
  return result;
}
