// What happens at start-up before any window exists: the debug log is switched on or
// off, the default language found, the options read, the configuration located and its
// byte-order mark removed, the administrator's overrides applied, the start-up keys read, `-setlanguage` written, the start time
// taken and the headless decision made. `-uninstall` stops the sequence early.
#pragma once

#include <string>

#include "app/clparameters.h"
#include "app/config_overrides.h"
#include "app/config_location.h"
#include "app/startup_settings.h"

struct TStartupEnvironment {
  TConfigLocationRules ConfigRules;
  std::string LocaleFolder;  // the translation catalogues, one folder per language
  std::string LocaleName;    // the user's locale ("de_DE")
  std::string OverrideFile;  // the administrator's ConfigOverride.ini

  // This process's: the command line's --configfolder, the executable's folder, the
  // user's configuration folder and locale.
  static TStartupEnvironment OfProcess(const TCommandLine& commandLine);
};

struct TStartup {
  TStartupSettings Settings;
  std::string DefaultLanguageCode;
  bool Uninstall = false;  // -uninstall: nothing after the options was done; remove the
                           // file-manager integration and end
  std::string ConfigFilePath;
  bool Portable = false;
  // The administrator's overrides, applied to the configuration before anything read it.
  TAdminOverrides Overrides;
  bool RunAsAdminChecked = false;  // actRunAsAdmin_Checked is exactly "TRUE"
  bool ClassicTheme = false;       // UseQuorvelClassicTheme is exactly "1"
  bool EndAfterSetLanguage = false;  // -setlanguage CODE: the code was stored; end now
  std::string SetLanguageError;      // why the code could not be stored (then also end)
  std::string LanguageCode;          // the language to show the program in
  std::string LocaleFolder;          // where the catalogues are
  bool Headless = false;
  // In a headless run only a dump asks for raised rights; otherwise the setting does.
  bool AlwaysRunAsAdmin = false;
};

TStartup PrepareStartup(const TCommandLine& commandLine, const TStartupEnvironment& environment);
