// Files leaving the program through the clipboard or a drag: the formats file managers
// read. text/uri-list for everyone; for Cut also the two forms that mark the files to be
// moved (GNOME's x-special/gnome-copied-files and KDE's application/x-kde-cutselection).
// Paths are the exact bytes of the names.
#pragma once

#include <QMimeData>
#include <string>
#include <vector>

// Owned by the caller (the clipboard or the drag takes it over). Nil for no paths.
QMimeData* FileListMimeData(const std::vector<std::string>& paths, bool cut);
