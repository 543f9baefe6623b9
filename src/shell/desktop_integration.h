// The program's place on the desktop, for the user alone: an application entry that
// opens folders and MFT dumps, a MIME type for *.mft dumps, a "Quorvel" action on
// folders in the file managers (a Nautilus script, a Dolphin service menu) and, only
// where the user has none, the default application for the dump type. Written at every
// start of the window, so that it names the program that runs; removed by -uninstall.
//
// Every file written carries our mark, and removal deletes only marked files, and only
// the mimeapps.list entry that names our own entry: another program's association for
// the same type stays.
#pragma once

#include <string>

struct TIntegrationPlaces {
  std::string DataHome;    // $XDG_DATA_HOME or ~/.local/share
  std::string ConfigHome;  // $XDG_CONFIG_HOME or ~/.config
  static TIntegrationPlaces OfProcess();
};

// The MIME type of MFT dumps and the id of our application entry.
inline constexpr const char* kMftMimeType = "application/x-quorvel-mft";
inline constexpr const char* kDesktopId = "quorvel.desktop";

// Writes (or rewrites) everything for the program at `exe`; false with a reason in
// `error` when a file could not be written (what was written stays).
bool InstallDesktopIntegration(const std::string& exe, const TIntegrationPlaces& places, std::string& error);
// Removes what InstallDesktopIntegration wrote; false with a reason when something of
// ours could not be removed.
bool RemoveDesktopIntegration(const TIntegrationPlaces& places, std::string& error);
