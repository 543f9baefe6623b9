// Per-user folders of the freedesktop base-directory rules.
#pragma once

#include <string>
#include <string_view>

// $XDG_STATE_HOME, else $HOME/.local/state (home from the password database when HOME is
// unset); empty when no home folder can be determined.
std::string UserStateFolder();

// $HOME, else the home folder of the password database; empty when neither is known.
std::string HomeFolder();
// $XDG_CONFIG_HOME, else $HOME/.config; empty when no home folder can be determined.
std::string UserConfigFolder();
// A folder the user named in $XDG_CONFIG_HOME/user-dirs.dirs (name "DOCUMENTS",
// "DOWNLOAD", "MUSIC", ...); empty when it is not set there.
std::string UserDirectory(std::string_view name);
// The user's Documents folder: DOCUMENTS of user-dirs.dirs, else the home folder.
std::string UserDocumentsFolder();
