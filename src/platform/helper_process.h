// A helper program whose standard output is a stream of data for this process, and
// whose standard error carries progress and, when it fails, the reason.
//
// The privileged MFT reader is run this way (through pkexec): it may run as another
// user, so it is never signalled; cancelling closes the pipes, and the helper ends at
// its next write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct THelperResult {
  bool Started = false;   // the program could be started at all
  int ExitStatus = -1;    // its exit status; -1 when it was ended by a signal
  bool Cancelled = false; // `cancelled` answered true and the pipes were closed
  uint64_t Bytes = 0;     // bytes of standard output copied
  std::string Reason;     // the last line of standard error that was not progress
};

// Starts argv (argv[0] is looked up in PATH) with standard input from /dev/null and
// copies everything it writes to standard output into `outFd`. A standard-error line
// "progress N" calls onProgress(N) (0-100); other lines are kept, the last one as the
// reason. `cancelled` is asked at least every 100 ms. Throws std::runtime_error only
// when writing to `outFd` fails (the helper is then abandoned the same way).
THelperResult RunStreamingHelper(const std::vector<std::string>& argv, int outFd,
                                 const std::function<void(int)>& onProgress = {},
                                 const std::function<bool()>& cancelled = {});
