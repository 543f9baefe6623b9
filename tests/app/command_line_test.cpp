// Command-line options, plain arguments, start-up commands and the settings read from
// them; output-name placeholders; the default language.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/clparameters.h"
#include "app/language_code.h"
#include "app/start_time.h"
#include "app/startup_settings.h"
#include "base/output_name.h"
#include "query/file_type_stats.h"
#include "support/calendar_time.h"
#include "support/temp_folder.h"

namespace {

TCommandLine Line(std::vector<std::string> args) { return TCommandLine(std::move(args)); }

}  // namespace

TEST(CommandLine, OptionSyntaxCaseFirstOccurrenceAndEmptyValues) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
    std::string value;  // GetParamValue(name, "DEF")
    std::string firstPlain;
  };
  const Case cases[] = {
      {{"--export=x.csv"}, "export", "x.csv", ""},
      {{"-export=x.csv"}, "export", "x.csv", ""},
      {{"--EXPORT=x.csv", "--export=y.csv"}, "Export", "x.csv", ""},  // case, first wins
      {{"--export=", "--export=y.csv"}, "export", "DEF", ""},         // empty first = absent
      {{"--export"}, "export", "1", ""},                              // lone name means 1
      {{"-debug"}, "debug", "1", ""},
      {{"--filter=a=b==c"}, "filter", "a=b==c", ""},                  // later '=' are value
      {{"--filter=Mixed Case"}, "filter", "Mixed Case", ""},          // values keep case
      {{"/export", "--x=1"}, "export", "DEF", "/export"},             // a path, not an option
      {{"/data/x", "--export=e"}, "export", "e", "/data/x"},
      {{"--", "--export=x"}, "export", "DEF", "--export=x"},          // options ended
      {{"-", "--a=b"}, "a", "b", "-"},
      {{"target", "--a=b"}, "a", "b", "target"},
      {{}, "export", "DEF", ""},
  };
  for (const Case& c : cases) {
    const TCommandLine cl = Line(c.args);
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    EXPECT_EQ(cl.GetParamValue(c.name, "DEF"), c.value);
    EXPECT_EQ(cl.GetPlainParam(1), c.firstPlain);
  }
}

TEST(CommandLine, PlainArgumentsAndOptionList) {
  const TCommandLine cl = Line({"/mnt/a", "--export=x y.csv", "second", "-debug", "/tmp/b"});
  EXPECT_EQ(cl.GetPlainParam(1), "/mnt/a");
  EXPECT_EQ(cl.GetPlainParam(2), "second");
  EXPECT_EQ(cl.GetPlainParam(3), "/tmp/b");
  EXPECT_EQ(cl.GetPlainParam(4), "");
  EXPECT_EQ(cl.GetPlainParam(0), "");
  EXPECT_EQ(cl.GetOptionParams(), " \"--export=x y.csv\" \"-debug\"");
  EXPECT_EQ(cl.OptionArgs(), (std::vector<std::string>{"--export=x y.csv", "-debug"}));
}

TEST(CommandLine, UninstallAndSetLanguageOnlyAsFirstArgument) {
  EXPECT_TRUE(Line({"-uninstall"}).IsUninstall());
  EXPECT_TRUE(Line({"-UnInstall"}).IsUninstall());
  EXPECT_TRUE(Line({"--uninstall"}).IsUninstall());
  EXPECT_FALSE(Line({"/x", "-uninstall"}).IsUninstall());
  EXPECT_FALSE(Line({"-uninstall=1"}).IsUninstall());

  EXPECT_EQ(Line({"-setlanguage", "de"}).SetLanguageCode(), "de");
  EXPECT_EQ(Line({"-SETLANGUAGE", "zh_CN"}).SetLanguageCode(), "zh_CN");
  EXPECT_EQ(Line({"-setlanguage", "de", "--debug"}).SetLanguageCode(), "de");
  // Alone, or followed by an option, it is no command: the program starts normally.
  EXPECT_EQ(Line({"-setlanguage"}).SetLanguageCode(), std::nullopt);
  EXPECT_EQ(Line({"-setlanguage", "--export=x"}).SetLanguageCode(), std::nullopt);
  EXPECT_EQ(Line({"/x", "-setlanguage", "de"}).SetLanguageCode(), std::nullopt);
  EXPECT_FALSE(ReadStartupSettings(Line({"-setlanguage"})).Headless());
}

TEST(CommandLine, ApostrophesBecomeQuotes) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"'My Documents'", u"\"My Documents\""},
      {u"It''s", u"It's"},
      {u"'Bob''s files' *.txt", u"\"Bob's files\" *.txt"},
      {u"'''", u"'\""},
      {u"plain", u"plain"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ApostrophesToQuotes(in), out);
}

TEST(StartupSettings, EachOptionByItsOwnRule) {
  const TStartupSettings none = ReadStartupSettings(Line({}));
  EXPECT_FALSE(none.Debug);
  EXPECT_TRUE(none.FilterFullPath);
  EXPECT_FALSE(none.FilterFullPathGiven);
  EXPECT_TRUE(none.ExportFolders && none.ExportFiles);
  EXPECT_TRUE(none.ExportDriveCapacity);
  EXPECT_FALSE(none.ExportMftRecNo || none.ExportPercentOfParent || none.ExportUTCTime);
  EXPECT_EQ(none.SortBy, 0);
  EXPECT_EQ(none.SortByFileTypes, 1);
  EXPECT_EQ(none.TreemapImageWidth, 1920);
  EXPECT_EQ(none.TreemapImageHeight, 1080);
  EXPECT_FALSE(none.Headless());

  struct Case {
    std::string arg;
    bool (*check)(const TStartupSettings&);
  };
  const Case cases[] = {
      {"--debug=1", [](const TStartupSettings& s) { return s.Debug; }},
      {"--debug", [](const TStartupSettings& s) { return s.Debug; }},
      {"--debug=yes", [](const TStartupSettings& s) { return !s.Debug; }},
      {"--filterfullpath=0", [](const TStartupSettings& s) { return !s.FilterFullPath && s.FilterFullPathGiven; }},
      {"--filterfullpath=no", [](const TStartupSettings& s) { return s.FilterFullPath; }},
      {"--exportfolders=0", [](const TStartupSettings& s) { return !s.ExportFolders && s.ExportFiles; }},
      {"--exportdrivecapacity=abc", [](const TStartupSettings& s) { return !s.ExportDriveCapacity; }},
      {"--exportdrivecapacity=0", [](const TStartupSettings& s) { return !s.ExportDriveCapacity; }},
      {"--exportdrivecapacity=", [](const TStartupSettings& s) { return s.ExportDriveCapacity; }},
      {"--exportmftrecno=2", [](const TStartupSettings& s) { return s.ExportMftRecNo; }},
      {"--exportmftrecno=yes", [](const TStartupSettings& s) { return !s.ExportMftRecNo; }},
      {"--exportUTCTime=1", [](const TStartupSettings& s) { return s.ExportUTCTime; }},
      {"--exportpercentofparent=x", [](const TStartupSettings& s) { return s.ExportPercentOfParent; }},
      {"--sortby=x", [](const TStartupSettings& s) { return s.SortBy == 0 && s.SortByGiven; }},
      {"--sortbyfiletypes=0", [](const TStartupSettings& s) { return s.SortByFileTypes == 0 && s.SortByFileTypesGiven; }},
      {"--treemapimagewidth=abc", [](const TStartupSettings& s) { return s.TreemapImageWidth == 1920; }},
      {"--treemapimagewidth=800", [](const TStartupSettings& s) { return s.TreemapImageWidth == 800; }},
      {"--treemapimagegray=true", [](const TStartupSettings& s) { return !s.TreemapImageGray; }},
      {"--admin", [](const TStartupSettings& s) { return s.Admin; }},
      {"--runningas", [](const TStartupSettings& s) { return s.RunningAs; }},
      // A lone --export names a file called "1" and so asks for a headless run.
      {"--export", [](const TStartupSettings& s) { return s.Export == "1" && s.Headless(); }},
      {"--dumpmftfile=out/%d.mft", [](const TStartupSettings& s) { return s.Headless(); }},
      {"--treemapimagefile=map.png", [](const TStartupSettings& s) { return s.Headless(); }},
      {"--exportfiletypes=t.csv", [](const TStartupSettings& s) { return s.Headless(); }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.check(ReadStartupSettings(Line({c.arg})))) << c.arg;
}

TEST(StartupSettings, FiltersGetQuotesAndCompactedBars) {
  const TStartupSettings s = ReadStartupSettings(
      Line({"--filter='My Documents' | *.txt", "--filterexclude=It''s", "--filter=ignored"}));
  EXPECT_EQ(s.Filter, u"\"My Documents\"|*.txt");
  EXPECT_EQ(s.FilterExclude, u"It's");
}

TEST(StartupSettings, SortValuesName) {
  EXPECT_EQ(TreeSortOrder(1), TTreeSortOrder::SizeDescending);
  EXPECT_EQ(TreeSortOrder(2), TTreeSortOrder::AllocatedDescending);
  EXPECT_EQ(TreeSortOrder(3), TTreeSortOrder::ModifiedDescending);
  for (int v : {0, 4, -1}) EXPECT_EQ(TreeSortOrder(v), TTreeSortOrder::NameAscending);
  EXPECT_EQ(FileTypeSortOrder(1), TFileTypeSortOrder::SizeDescending);
  EXPECT_EQ(FileTypeSortOrder(2), TFileTypeSortOrder::AllocatedDescending);
  for (int v : {0, 3, -7}) EXPECT_EQ(FileTypeSortOrder(v), TFileTypeSortOrder::ExtensionAscending);
}

TEST(OutputNames, PlaceholdersInAnyCase) {
  const std::tm t = CalendarTime(2024, 3, 5, 4, 3, 9);
  const std::pair<std::string, std::string> cases[] = {
      {"out/%d-%t.mft", "out/20240305-040309.mft"},
      {"%D_%T_%d", "20240305_040309_20240305"},
      {"100%", "100%"},
      {"%x%", "%x%"},
      {"%%d", "%20240305"},
      {"plain.csv", "plain.csv"},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(ExpandNamePlaceholders(pattern, t), expected);
}

TEST(OutputNames, OneStampPerRunAndFoldersMade) {
  TakeStartTime();
  const std::string a = ExpandOutputName("%d%t");
  EXPECT_EQ(a.size(), 14u);
  EXPECT_EQ(ExpandOutputName("%d%t"), a);
  const std::tm& parts = StartTimeParts();
  int y = 0, m = 0, d = 0;
  DecodeDate(static_cast<int32_t>(StartTime()), y, m, d);
  EXPECT_EQ(y, parts.tm_year + 1900);
  EXPECT_EQ(d, parts.tm_mday);

  TTempFolder tmp;
  CreateOutputFolder(tmp / "a/b/c/out.csv");
  struct stat st {};
  EXPECT_EQ(stat((tmp / "a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  CreateOutputFolder("relative-name-only.csv");  // no folder part: nothing to do
  tmp.File("blocker", 1);
  CreateOutputFolder(tmp / "blocker/x/out.csv");  // cannot be made; not an error here
}

TEST(Language, DefaultCodeFromLocaleAndCatalogueFolders) {
  TTempFolder tmp;
  for (const char* f : {"en", "zh_TW", "zh_CN", "de_DE", "pt"}) tmp.Dir(f);
  tmp.File("fr", 1);  // a file is no catalogue folder
  const std::pair<std::string, std::string> cases[] = {
      {"zh_TW", "zh_TW"},  // exact folder first
      {"zh_HK", "zh_CN"},  // else the first of the language, in name order
      {"zh", "zh_CN"},
      {"de_AT", "de_DE"},
      {"DE_de", "de_DE"},
      {"pt_BR", "pt"},
      {"fr_FR", "en"},
      {"", "en"},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(DefaultLanguageCode(tmp.Path(), locale), code) << locale;
  EXPECT_EQ(DefaultLanguageCode(tmp / "missing", "de_DE"), "en");
}

TEST(Language, LocaleNameFromEnvironment) {
  const char* saved[3] = {getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")};
  const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  unsetenv("LC_ALL");
  setenv("LC_MESSAGES", "", 1);
  setenv("LANG", "de_DE.UTF-8@euro", 1);
  EXPECT_EQ(UserLocaleName(), "de_DE");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(UserLocaleName(), "");
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i)
    if (saved[i]) setenv(names[i], keep[i].c_str(), 1); else unsetenv(names[i]);
}
