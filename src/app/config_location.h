// Where the configuration file Quorvel3.ini lives, and the file-level operations on it.
//
// In order: a folder named by --configfolder; a folder named in the administrator's file
// /etc/xdg/Quorvel/configfolder; Quorvel3.ini beside the executable; otherwise
// $XDG_CONFIG_HOME/Quorvel/. The first three make the installation portable
// (IsPortable): administrator overrides are not applied, and the options "always run
// as administrator" and "file-manager integration" start off.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* kConfigFileName = "Quorvel3.ini";

// Everything the location depends on, so that tests can point it elsewhere.
struct TConfigLocationRules {
  std::string CommandLineFolder;                    // --configfolder
  std::string SystemFolder = "/etc/xdg/Quorvel";    // holds the file "configfolder"
  std::string ExecutableFolder;
  std::string UserConfigFolder;                     // $XDG_CONFIG_HOME or ~/.config
};

struct TConfigLocation {
  std::string Path;
  bool Portable = false;
};

// May create the named configuration folder (a failure is ignored and the next rule
// applies) and $XDG_CONFIG_HOME/Quorvel; logs where a named folder came from.
TConfigLocation LocateConfigFile(const TConfigLocationRules& rules);

// The rules of this process: --configfolder from the command line, the executable's
// folder and the user's configuration folder.
TConfigLocationRules ProcessConfigLocationRules();
// The full path of Quorvel3.ini for this process, worked out afresh at every call; sets
// IsPortable.
std::string GetConfigFilePath();
bool IsPortable();

// Drops a UTF-8 byte-order mark from the start of the file (a file of more than two
// bytes beginning EF BB BF), so that the first section name reads cleanly. Errors are
// logged and otherwise ignored.
void RemoveUtf8Bom(const std::string& path);

// The reset command's question, and its action: deletes the file. A file that is
// already gone counts as done; any other failure comes back as the message to show.
// The caller then keeps its settings storage from writing and restarts the program.
std::u16string ResetConfigQuestion();
std::optional<std::u16string> ResetConfigFile(const std::string& path);
