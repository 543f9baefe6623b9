// The interactive run: `quorvel` without an output option opens the main window (and
// scans the target the command line names, if any) and returns when it is closed.
#pragma once

#include <string>

#include "app/clparameters.h"
#include "app/startup.h"

// Why no window can be opened here (no display to show it on), or empty.
std::string WindowUnavailableReason();

// Creates the application and the window, runs until the window closes, and returns
// the exit status. Without a display it says why on standard error and returns 2.
int RunWindow(const TStartup& startup, const TCommandLine& commandLine);
