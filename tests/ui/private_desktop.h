// The desktop the window tests run in, private to this test process: its own session
// bus (a dbus-daemon the tests start, with no services to activate), its own XDG data
// and configuration folders and home, and a PATH whose first folder holds fake xdg-open,
// terminal and application scripts that only write down how they were started. Nothing a
// test does reaches the machine's own desktop. Set up once per process, before the first
// window, and torn down at its end.
#pragma once

#include <string>
#include <vector>

namespace private_desktop {

// The folder everything lives in; "bin", "data", "config", "home", "log" below it.
const std::string& Root();
// The session bus's address (also in DBUS_SESSION_BUS_ADDRESS); empty when no
// dbus-daemon could be started.
const std::string& BusAddress();
// What the fake programs wrote: one line per start, "<name>|<working folder>|<args
// separated by |>"; Clear empties it.
std::vector<std::string> Launches();
void ClearLaunches();
// Waits until at least `count` launches were written; true when they were in time.
bool WaitForLaunches(size_t count, int ms = 20000);

}  // namespace private_desktop
