// Names of unfinished output files that must not outlive the process when a signal
// ends it (Ctrl-C, a terminal closed, kill). The file's own destructor removes its name
// on every other path; a signal's default action runs no destructors, so the names are
// kept where a handler can reach them without allocating or locking.
#pragma once

#include <string>

// Remembers `name` in the folder open as `folderFd` (which must stay open until the
// name is forgotten). Returns the entry to forget, or -1 when the name cannot be
// remembered (too long, or too many at once); the name is then only removed by the
// writer itself. The first call installs the handlers, for those of SIGINT, SIGTERM and
// SIGHUP that still have their default action: a program that handles a signal itself
// unwinds normally.
int RememberTemporaryName(int folderFd, const std::string& name);
void ForgetTemporaryName(int entry);
