/*
 * Builds the start-up state in a fixed order. OfProcess gathers the process's configuration paths,
 * locale and override file, and PrepareStartup turns them and the command line into a TStartup.
 * The debug log is switched before anything is logged, and the overrides are applied and saved
 * before any start-up key is read. `-uninstall` returns before the configuration is opened.
 * `-setlanguage` returns after storing the code and loading the catalogue, so neither run takes
 * the start time or makes the headless decision.
 */
#include "app/startup.h"

#include <cstdlib>

#include "app/command_options.h"
#include "app/config_keys.h"
#include "app/debugutils.h"
#include "app/ini_file.h"
#include "app/language_code.h"
#include "app/start_time.h"
#include "base/translate.h"
#include "platform/program_path.h"
#include "platform/user_account.h"
#include "platform/user_folders.h"

TStartupEnvironment TStartupEnvironment::OfProcess(const TCommandLine& commandLine) {
  TStartupEnvironment env;
  env.ConfigRules.CommandLineFolder = PathOption(commandLine, "configfolder");
  env.ConfigRules.ExecutableFolder = ExecutableFolder();
  env.ConfigRules.UserConfigFolder = UserConfigFolder();
  env.LocaleFolder = ProgramLocaleFolder();
  env.LocaleName = UserLocaleName();
  // std::getenv returns null when XDG_CONFIG_DIRS is unset, and that null is what OverrideFilePath
  // receives.
  env.OverrideFile = OverrideFilePath(std::getenv("XDG_CONFIG_DIRS"));
  return env;
}

TStartup PrepareStartup(const TCommandLine& cl, const TStartupEnvironment& env) {
  TStartup s;
  InitDebugLog(cl.GetParamValue("debug"));
  const TConfigLocation where = LocateConfigFile(env.ConfigRules);
  LogLine("Quorvel Start");
  LogLine("系统用户: " + UserName());
  LogLine("命令行: " + cl.GetOptionParams());
  LogLine("配置文件: " + where.Path);

  s.DefaultLanguageCode = DefaultLanguageCode(env.LocaleFolder, env.LocaleName);
  LogLine("DefaultLanguageCode=" + s.DefaultLanguageCode);

  s.Settings = ReadStartupSettings(cl);
  if (cl.IsUninstall()) {
    s.Uninstall = true;
    return s;
  }

  s.ConfigFilePath = where.Path;
  s.Portable = where.Portable;
  RemoveUtf8Bom(s.ConfigFilePath);

  TIniFile ini(s.ConfigFilePath);
  s.Overrides = LoadAdminSettings(env.OverrideFile, s.Portable, ini);
  // Administrator needs both conditions: overrides were found, and this process can write the
  // override file.
  s.Overrides.Administrator = s.Overrides.Found && CanWriteOverrideFile(env.OverrideFile);
  // The configuration is saved only when some override was applied and the file is writable. A
  // failed save is only logged, and start-up goes on.
  if (!s.Overrides.Applied.empty() && !ini.ReadOnly()) {
    try {
      ini.UpdateFile();
    } catch (const std::exception& e) {
      LogLine(std::string("LoadAdminSettings: ") + e.what());
    }
  }
  // The missing-key default depends on the install: a portable one reads "FALSE", an installed one
  // "TRUE".
  s.RunAsAdminChecked = ini.ReadString(kMainSection, "actRunAsAdmin_Checked", s.Portable ? "FALSE" : "TRUE") == "TRUE";
  s.ClassicTheme = ini.ReadString(kMainSection, "UseQuorvelClassicTheme", "0") == "1";

  const auto newLanguage = cl.SetLanguageCode();
  if (newLanguage) {
    s.EndAfterSetLanguage = true;
    try {
      // A read-only configuration is thrown as a failure, so that the catch below records it like
      // a failed write.
      if (ini.ReadOnly()) throw std::runtime_error("Could not read " + s.ConfigFilePath);
      ini.WriteString(kMainSection, "language", *newLanguage);
      ini.UpdateFile();
    } catch (const std::exception& e) {
      // After a failed write the file is marked read-only for the rest of the run.
      ini.SetReadOnly(true);
      s.SetLanguageError = e.what();
      LogLine("setlanguage: " + s.SetLanguageError);
    }
  }
  // This is read after the write, so a code just stored by -setlanguage is the one loaded. An
  // empty value falls back to the locale's default.
  s.LanguageCode = ini.ReadString(kMainSection, "language", "");
  if (s.LanguageCode.empty()) s.LanguageCode = s.DefaultLanguageCode;
  s.LocaleFolder = env.LocaleFolder;
  // Headless exports speak the same language as the window.
  std::string catalogueError;
  if (!LoadTranslation(env.LocaleFolder, s.LanguageCode, &catalogueError) && !catalogueError.empty())
    LogLine("Translation: " + catalogueError);
  if (s.EndAfterSetLanguage) return s;

  TakeStartTime();
  s.Headless = s.Settings.Headless();
  // For example, a headless CSV export with no dump file gives false even when the run-as-admin
  // option is checked.
  s.AlwaysRunAsAdmin = s.Headless ? !s.Settings.DumpMFTFile.empty() : s.RunAsAdminChecked;
  return s;
}
