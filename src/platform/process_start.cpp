#include "platform/process_start.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

bool StartDetachedProcess(const std::vector<std::string>& argv) { return StartDetachedProcessIn(argv, {}); }

bool StartDetachedProcessIn(const std::vector<std::string>& argv, const std::string& workingFolder) {
  if (argv.empty()) return false;
  const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Through an intermediate child that ends at once: the program is then adopted by
  // init and never lingers as a zombie of ours. Between fork and exec only
  // async-signal-safe calls, since other threads may hold locks.
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipefd[0]), ::close(pipefd[1]);
    return false;
  }
  if (child == 0) {
    ::close(pipefd[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      if (folder && ::chdir(folder) != 0) {
        const char failed = 1;
        (void)!::write(pipefd[1], &failed, 1);
        ::_exit(127);
      }
      ::execvp(args[0], args.data());
      const char failed = 1;  // exec failed: tell the parent through the pipe
      (void)!::write(pipefd[1], &failed, 1);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(pipefd[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without data when exec succeeded (close-on-exec).
  char failed = 0;
  ssize_t n;
  while ((n = ::read(pipefd[0], &failed, 1)) < 0 && errno == EINTR) {
  }
  ::close(pipefd[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}
