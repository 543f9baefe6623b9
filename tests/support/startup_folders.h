// Start-ups that never touch the machine's configuration: the system's folder, the
// program's and the user's all lie in a test's temporary folder.
#pragma once

#include "app/startup.h"
#include "support/temp_folder.h"

// The administrator's files in tmp/etc, the program in tmp/bin, the user's in tmp/config.
inline void PlaceConfigFoldersIn(TStartupEnvironment& env, const TTempFolder& tmp) {
  env.ConfigRules.SystemFolder = tmp / "etc";
  env.ConfigRules.ExecutableFolder = tmp / "bin";
  env.ConfigRules.UserConfigFolder = tmp / "config";
}
