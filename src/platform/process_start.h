// Starting another program that runs on independently of this one (a restart of
// Quorvel itself).
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (a path, or a name looked up in PATH) with the arguments, in a
// session of its own so that it outlives this process; it is never waited for. False
// when it could not be started.
bool StartDetachedProcess(const std::vector<std::string>& argv);
// The same, started in `workingFolder` (bytes; empty: this process's own).
bool StartDetachedProcessIn(const std::vector<std::string>& argv, const std::string& workingFolder);
