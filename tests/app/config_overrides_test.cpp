// Administrator overrides: which file, what is applied before the configuration is
// read, what is refused, and the write-back that keeps the administrator's file as it was
// written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/config_keys.h"
#include "app/config_overrides.h"
#include "app/ini_file.h"
#include "app/startup.h"
#include "platform/read_only_file.h"
#include "support/startup_folders.h"
#include "support/temp_folder.h"

namespace {

std::string Slurp(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(ConfigOverrides, FileIsTheFirstFoundInTheConfigDirs) {
  TTempFolder tmp;
  for (const char* d : {"a", "a/Quorvel", "b", "b/Quorvel", "c"}) tmp.Dir(d);
  Put(tmp / "b/Quorvel/ConfigOverride.ini", "");
  const std::string dirs = "relative:" + (tmp / "a") + ":" + (tmp / "b") + ":" + (tmp / "c");
  EXPECT_EQ(OverrideFilePath(dirs.c_str()), tmp / "b/Quorvel/ConfigOverride.ini");
  Put(tmp / "a/Quorvel/ConfigOverride.ini", "");
  EXPECT_EQ(OverrideFilePath(dirs.c_str()), tmp / "a/Quorvel/ConfigOverride.ini");
  const std::string none = tmp / "c";
  EXPECT_EQ(OverrideFilePath(none.c_str()), "/etc/xdg/Quorvel/ConfigOverride.ini");
}

TEST(ConfigOverrides, AppliesAllowedFittingValuesAndRecordsReadOnlyOnes) {
  TTempFolder tmp;
  const std::string file = tmp / "ConfigOverride.ini";
  Put(file,
      "; forced for the whole lab\r\n"
      "[frmQuorvelMain]\r\n"
      "maxfiles = 100000\r\n"
      "export_folder=/srv/exports\r\n"
      "decimalplaces=\r\n"
      "!actRunAsAdmin_Checked=false\r\n"
      "actRunAsAdmin_Checked=TRUE\r\n"
      "!fontheight4=14\n"
      "fontheight4=20\n"
      "[CustomFolders]\n"
      "NumCustomFolders=1\n"
      "CustomFolder1=/home/shared\n");
  TIniFile config;
  config.LoadFromText("[frmQuorvelMain]\ndecimalplaces=3\nmaxfiles=1000\n");
  const TAdminOverrides r = LoadAdminSettings(file, false, config);
  EXPECT_EQ(r.Problem, "");
  EXPECT_EQ(config.ReadString(kMainSection, "maxfiles", ""), "100000");
  EXPECT_FALSE(config.ValueExists(kMainSection, "export_folder"));
  EXPECT_EQ(config.ReadString(kMainSection, "decimalplaces", ""), "3");  // empty changes nothing
  // The read-only value wins over its plain twin, in whichever order they come.
  EXPECT_EQ(config.ReadString(kMainSection, "actRunAsAdmin_Checked", ""), "FALSE");
  EXPECT_EQ(config.ReadString(kMainSection, "fontheight4", ""), "14");
  EXPECT_EQ(config.ReadString("customfolders", "CustomFolder1", ""), "/home/shared");
  EXPECT_TRUE(r.IsReadOnlyOverride("FRMQUORVELMAIN", "actrunasadmin_checked"));
  EXPECT_TRUE(r.IsReadOnlyOverride(kMainSection, "fontheight4"));
  EXPECT_FALSE(r.IsReadOnlyOverride(kMainSection, "maxfiles"));
  ASSERT_EQ(r.Ignored.size(), 1u);
  EXPECT_NE(r.Ignored[0].find("export_folder not allowed"), std::string::npos);

  // A portable installation never looks at the file.
  TIniFile portable;
  const TAdminOverrides none = LoadAdminSettings(file, true, portable);
  EXPECT_TRUE(none.Applied.empty());
  EXPECT_EQ(portable.ToText(), "");
}

// A value that does not fit its key must never reach the user's configuration, where the
// window would read it as if the user had chosen it.
TEST(ConfigOverrides, ValuesThatDoNotFitTheirKeyAreIgnored) {
  const struct {
    const char* Key;
    const char* Value;
    const char* Stored;  // nullptr: refused
  } cases[] = {
      {"maxfiles", "lots", nullptr},      {"maxfiles", "5000", nullptr},   {"maxfiles", "0", "0"},
      {"decimalplaces", "9", nullptr},    {"decimalplaces", " 2 ", "2"},   {"dupmethod", "-1", nullptr},
      {"enabledragdrop", "2", nullptr},   {"enabledragdrop", "0", "0"},    {"showtreemap", "maybe", nullptr},
      {"showtreemap", "no", "FALSE"},     {"showtreemap", "Yes", "TRUE"},  {"color3", "16777216", nullptr},
      {"color3", "$FF00", "65280"},       {"language", "../../tmp/x", nullptr}, {"language", "zh_CN", "zh_CN"},
      {"fontheight4", "3", nullptr},      {"uitheme", "1.5", nullptr},     {"edFilterInclude_Text", "{UTF8}:zz", nullptr},
      {"edFilterInclude_Text", "*.iso", "*.iso"},
  };
  TTempFolder tmp;
  for (const auto& c : cases) {
    Put(tmp / "o.ini", std::string("[frmQuorvelMain]\n") + c.Key + "=" + c.Value + "\n");
    TIniFile config;
    const TAdminOverrides r = LoadAdminSettings(tmp / "o.ini", false, config);
    const auto stored = config.Find(kMainSection, c.Key);
    if (c.Stored) {
      EXPECT_EQ(stored.value_or("<none>"), c.Stored) << c.Key << "=" << c.Value;
    } else {
      EXPECT_FALSE(stored) << c.Key << "=" << c.Value;
      EXPECT_EQ(r.Ignored.size(), 1u) << c.Key << "=" << c.Value;
    }
  }
  // The export picture's side is a text key holding a number.
  EXPECT_FALSE(FittingOverrideValue(kExportTreemapSection, "edWidth_Text", "wide"));
  EXPECT_EQ(FittingOverrideValue(kExportTreemapSection, "edWidth_Text", "800").value_or(""), "800");
}

TEST(ConfigOverrides, DamagedOrUnreadableFileIsIgnoredWhole) {
  TTempFolder tmp;
  const std::string file = tmp / "o.ini";
  const char* damaged[] = {
      "[frmQuorvelMain]\nmaxfiles=100\nthis line is not a setting\n",
      "maxfiles=100\n[frmQuorvelMain]\n",
      "[frmQuorvelMain\nmaxfiles=100\n",
      "[frmQuorvelMain]\nmaxfiles=100\n=5\n",
      "[frmQuorvelMain]\nmaxfiles=100\nlanguage=de\x01\n",
  };
  for (const char* text : damaged) {
    Put(file, text);
    TIniFile config;
    const TAdminOverrides r = LoadAdminSettings(file, false, config);
    EXPECT_NE(r.Problem, "") << text;
    EXPECT_TRUE(r.Applied.empty()) << text;
    EXPECT_EQ(config.ToText(), "") << text;  // not even the good line before the bad one
    EXPECT_FALSE(OverrideWriteBack(file, false, config)) << text;
    EXPECT_EQ(Slurp(file), text);
  }
  // A folder where the file should be cannot be read, even by root.
  tmp.Dir("dir.ini");
  TIniFile config;
  const TAdminOverrides r = LoadAdminSettings(tmp / "dir.ini", false, config);
  EXPECT_TRUE(r.Found);
  EXPECT_NE(r.Problem, "");
  // A missing file is no problem at all.
  EXPECT_EQ(LoadAdminSettings(tmp / "missing.ini", false, config).Problem, "");
}

TEST(ConfigOverrides, StartupAppliesThemBeforeReadingTheConfiguration) {
  TTempFolder tmp;
  tmp.Dir("bin");
  tmp.Dir("etc");
  tmp.Dir("locale");
  tmp.Dir("locale/zh_CN");
  TStartupEnvironment env;
  PlaceConfigFoldersIn(env, tmp);
  env.LocaleFolder = tmp / "locale";
  env.LocaleName = "en_GB";
  env.OverrideFile = tmp / "etc/ConfigOverride.ini";
  Put(env.OverrideFile, "[frmQuorvelMain]\n!actRunAsAdmin_Checked=FALSE\nlanguage=zh_CN\nmaxfiles=oops\n");
  TStartup s = PrepareStartup(TCommandLine(std::vector<std::string>{}), env);
  EXPECT_FALSE(s.RunAsAdminChecked);
  EXPECT_EQ(s.LanguageCode, "zh_CN");
  EXPECT_TRUE(s.Overrides.IsReadOnlyOverride(kMainSection, "actRunAsAdmin_Checked"));
  const std::string saved = Slurp(tmp / "config/Quorvel/Quorvel3.ini");
  EXPECT_NE(saved.find("actRunAsAdmin_Checked=FALSE"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("maxfiles"), std::string::npos) << saved;

  // Portable: the file beside the program is left as it is.
  Put(tmp / "bin/Quorvel3.ini", "[frmQuorvelMain]\nactRunAsAdmin_Checked=TRUE\n");
  s = PrepareStartup(TCommandLine(std::vector<std::string>{}), env);
  EXPECT_TRUE(s.Portable);
  EXPECT_TRUE(s.RunAsAdminChecked);
  EXPECT_TRUE(s.Overrides.ReadOnlyKeys.empty());
  EXPECT_EQ(Slurp(tmp / "bin/Quorvel3.ini"), "[frmQuorvelMain]\nactRunAsAdmin_Checked=TRUE\n");
}

TEST(ConfigOverrides, WriteBackKeepsCommentsOrderAndReadOnlyValues) {
  TTempFolder tmp;
  const std::string file = tmp / "ConfigOverride.ini";
  const std::string original =
      "\xEF\xBB\xBF# lab machines\r\n"
      "[frmQuorvelMain]\r\n"
      "; rows in the file view\r\n"
      "maxfiles = 100\r\n"
      "!decimalplaces=2\r\n"
      "decimalplaces=3\r\n"
      "export_folder=/srv\r\n"
      "\r\n"
      "[history]\n"
      "numitems=4";
  Put(file, original);
  TIniFile config;
  config.LoadFromText("[frmQuorvelMain]\nmaxfiles=10000\ndecimalplaces=2\nexport_folder=/home/me\n");
  const auto text = OverrideWriteBack(file, false, config);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "\xEF\xBB\xBF# lab machines\r\n"
            "[frmQuorvelMain]\r\n"
            "; rows in the file view\r\n"
            "maxfiles = 10000\r\n"
            "!decimalplaces=2\r\n"
            "export_folder=/srv\r\n"
            "\r\n"
            "[history]\n"
            "numitems=");
  ReplaceOverrideFile(file, *text);
  EXPECT_EQ(Slurp(file), *text);
  // Nothing changed since: nothing to write.
  config.WriteString(kHistorySection, "numitems", "");
  EXPECT_FALSE(OverrideWriteBack(file, false, config));
  EXPECT_FALSE(OverrideWriteBack(file, true, config));  // portable: never

  // The values the privileged helper is handed are exactly the plain allowed ones.
  TIniFile values;
  values.LoadFromText(OverrideValuesText(file, config));
  EXPECT_EQ(values.ReadString(kMainSection, "maxfiles", ""), "10000");
  EXPECT_FALSE(values.ValueExists(kMainSection, "export_folder"));
  EXPECT_FALSE(values.ValueExists(kMainSection, "decimalplaces"));
}

// The privileged helper's write-back, run directly with the caller's own rights: it
// takes the values on its input and writes them into the file the lookup finds.
TEST(ConfigOverrides, HelperWritesBackWhatItIsGiven) {
  TTempFolder tmp;
  tmp.Dir("xdg");
  tmp.Dir("xdg/Quorvel");
  const std::string file = tmp / "xdg/Quorvel/ConfigOverride.ini";
  Put(file, "; keep me\n[frmQuorvelMain]\nmaxfiles=100\n!uitheme=1\n");
  chmod(file.c_str(), 0640);
  Put(tmp / "in.ini", "[frmQuorvelMain]\nmaxfiles=1000\nuitheme=2\n");
  const std::string cmd = "XDG_CONFIG_DIRS=" + (tmp / "xdg") + " " + QV_MFT_HELPER + " --write-overrides < " +
                          (tmp / "in.ini");
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Slurp(file), "; keep me\n[frmQuorvelMain]\nmaxfiles=1000\n!uitheme=1\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A damaged file is left alone, and the helper says why.
  Put(file, "[frmQuorvelMain]\nmaxfiles=100\nbroken\n");
  const int damaged = std::system((cmd + " 2>/dev/null").c_str());
  EXPECT_NE(WEXITSTATUS(damaged), 0);
  EXPECT_EQ(Slurp(file), "[frmQuorvelMain]\nmaxfiles=100\nbroken\n");
}
