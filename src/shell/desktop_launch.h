// Handing entries to the desktop: opening them with the user's preferred application,
// showing them in the file manager, starting a terminal in a folder. Paths are the exact
// bytes of the names. Nothing here waits for the desktop: a file manager that does not
// answer over the session bus is given up on in the background, and the fallback runs
// then.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

// file:// URI of an absolute path; every byte outside the unreserved set and '/' is
// written as %XX, so a name that is not UTF-8 keeps its bytes.
QString FileUri(const std::string& path);

// Opens a file or folder the way the desktop does (xdg-open). False when it could not be
// started.
bool OpenWithDesktop(const std::string& path);

// Asks the file manager over the session bus (org.freedesktop.FileManager1.ShowItems) to
// show `items` selected in their folders. When no file manager answers, `fallback` runs
// later on this thread (the caller opens the folder itself). `context` ends the wait
// early when it goes.
void ShowItemsInFileManager(const std::vector<std::string>& items, QObject* context, std::function<void()> fallback);

// Starts the user's terminal in `folder`: $TERMINAL, else x-terminal-emulator. False when
// neither could be started.
bool OpenTerminalIn(const std::string& folder);
