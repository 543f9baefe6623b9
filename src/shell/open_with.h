// "Open With": the applications whose desktop entries list a file's MIME type (or one
// of the types it inherits from), found in the freedesktop application folders, and
// started the way their Exec line says.
#pragma once

#include <QString>
#include <string>
#include <vector>

struct TDesktopApp {
  std::string Id;     // the entry's desktop-file id ("org.gnome.gedit.desktop")
  std::string File;   // where the entry was read
  QString Name;
  QString Exec;
  QString Icon;
};

// Applications for `mimeType` and then for its ancestors, each once, in the order of the
// application folders ($XDG_DATA_HOME first, then $XDG_DATA_DIRS). Hidden and NoDisplay
// entries and entries that are not applications are left out.
std::vector<TDesktopApp> ApplicationsFor(const QString& mimeType);
// The same for the files: the type of the first one, by name and contents.
std::vector<TDesktopApp> ApplicationsForFiles(const std::vector<std::string>& files);

// The command lines that open `files` (exact bytes) with the application: one for all
// files when the Exec line takes a list (%F, %U), one per file for %f and %u. Field
// codes are expanded, the quoting rules of desktop entries applied; an Exec line without
// a file code gets the files appended.
std::vector<std::vector<std::string>> ExecCommandLines(const TDesktopApp& app, const std::vector<std::string>& files);

// Starts them; false when one could not be started.
bool LaunchApplication(const TDesktopApp& app, const std::vector<std::string>& files);
