// The debug log: a plain-text trace for diagnosing problems on a user's machine.
//
// Off unless the command line says `debug=1`. Every process writes one file,
// $XDG_STATE_HOME/Quorvel3/DebugLogs/quorvellog<start time>.log, opened and closed for
// every line so that the trace survives a crash. One process-wide lock serialises the
// writers, so lines from scan workers and the main thread never interleave.
#pragma once

#include <string>
#include <string_view>

// Switches the log on exactly when the `debug` option's value is "1" ("0", "yes" and an
// absent option leave it off), and fixes the log folder from the environment. Called once
// at start-up, before the first line.
void InitDebugLog(std::string_view debugOptionValue);
bool DebugLogEnabled();

// Appends "yyyymmdd hhnnss L<level> <message>" when the log is on; does nothing at all
// otherwise. Safe from any thread. A log that cannot be written is skipped silently:
// callers never expect an error from logging.
void LogLine(std::string_view message, int level = 0);  // UTF-8
void LogLine(std::u16string_view message, int level = 0);

// The file this process writes to (empty while the log is off).
std::string DebugLogFilePath();
