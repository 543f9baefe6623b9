// Command-line options, plain arguments, start-up commands and the settings read from
// them; the check of a command line and its help; the progress line; output-name
// placeholders; the default language; and the program's answers to command lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/clparameters.h"
#include "app/command_line_check.h"
#include "app/command_line_help.h"
#include "app/command_options.h"
#include "app/headless_outputs.h"
#include "app/scan_progress_line.h"
#include "app/language_code.h"
#include "app/start_time.h"
#include "app/startup_settings.h"
#include "base/output_name.h"
#include "query/file_type_stats.h"
#include "base/ascii_case.h"
#include "support/calendar_time.h"
#include "support/quorvel_program.h"
#include "support/temp_folder.h"

namespace {

// Wraps an argument list so each case below can be written as a plain vector of strings.
TCommandLine Line(std::vector<std::string> args) { return TCommandLine(std::move(args)); }

}  // namespace

// Each case is read through GetParamValue with "DEF" as the default and through GetPlainParam(1).
// Trace {"--export=", "--export=y.csv"}: the first occurrence counts, and its empty value counts
// as absent, so the result is "DEF" and y.csv is never seen. "/export" starts with a slash, so it
// is a path and becomes the first plain argument, not an option. After "--", even "--export=x" is
// plain.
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
    // Labels a failure with the row's first argument; the empty row shows "(none)".
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    EXPECT_EQ(cl.GetParamValue(c.name, "DEF"), c.value);
    EXPECT_EQ(cl.GetPlainParam(1), c.firstPlain);
  }
}

// Plain arguments are numbered from 1 in order, skipping options, so "second" is number 2 though
// it is the third argument. Both 0 and 4, past the end, give "". GetOptionParams quotes each
// option and puts a space before it, so "x y.csv" stays one argument.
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

// -uninstall and -setlanguage count as commands only in first place, with one or two dashes and in
// any case. "-uninstall=1" is not the command, because a value is not allowed.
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
  // A lone -setlanguage falls back to a normal start, and with no output option that start is not
  // headless.
  EXPECT_FALSE(ReadStartupSettings(Line({"-setlanguage"})).Headless());
}

// A single apostrophe stands for a quote and a doubled one for an apostrophe. Trace "'''": the
// first two make one apostrophe and the third becomes a quote, giving '".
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

// Checks the defaults with nothing given, then one option per case. A flag is on for a lone name,
// for "1" or for another whole number such as "2". A word such as "yes" or "true" leaves it off.
// The cases show that options differ. exportdrivecapacity is on by default and goes off for "abc",
// yet stays on for an empty value. exportpercentofparent goes on for "x". filterfullpath=no leaves
// it on.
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
    // The check can be a plain function pointer because none of the lambdas captures anything.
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
  // The argument is streamed into the failure message so the failing row is named.
  for (const Case& c : cases) EXPECT_TRUE(c.check(ReadStartupSettings(Line({c.arg})))) << c.arg;
}

TEST(StartupSettings, FiltersGetQuotesAndCompactedBars) {
  // Trace: "'My Documents' | *.txt" becomes "\"My Documents\"|*.txt", since the apostrophes turn
  // into quotes and the blanks around the bar go. The later --filter=ignored is dropped because
  // the first occurrence wins.
  const TStartupSettings s = ReadStartupSettings(
      Line({"--filter='My Documents' | *.txt", "--filterexclude=It''s", "--filter=ignored"}));
  EXPECT_EQ(s.Filter, u"\"My Documents\"|*.txt");
  EXPECT_EQ(s.FilterExclude, u"It's");
}

// Values outside the named ones, including 0 and negatives, fall back to name-ascending or
// extension-ascending order.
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
  // With this time, %d gives 20240305 and %t gives 040309, in either case. A % followed by
  // anything else stays as written. In "%%d" the first % is kept and "%d" expands, giving
  // "%20240305".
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
  // TakeStartTime fixes one stamp for the run, so "%d%t" expands to the same 14 characters each
  // time: 8 for the date and 6 for the time. StartTime must decode to the same year and day as
  // StartTimeParts.
  TakeStartTime();
  const std::string a = ExpandOutputName("%d%t");
  EXPECT_EQ(a.size(), 14u);
  EXPECT_EQ(ExpandOutputName("%d%t"), a);
  const std::tm& parts = StartTimeParts();
  int y = 0, m = 0, d = 0;
  DecodeDate(static_cast<int32_t>(StartTime()), y, m, d);
  EXPECT_EQ(y, parts.tm_year + 1900);
  EXPECT_EQ(d, parts.tm_mday);

  // CreateOutputFolder makes every missing folder on the path. A name with no folder part, and a
  // path blocked by a plain file, both return without making the test fail.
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
  // The folders en, zh_TW, zh_CN, de_DE and pt are catalogues, while "fr" is a file and never
  // matches. Trace "zh_HK": no folder matches exactly, so the first zh folder in name order wins,
  // and zh_CN sorts before zh_TW. The language part matches in any case, so "DE_de" finds de_DE.
  // No match, an empty locale or a missing catalogue folder all give "en".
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
  // Copies are kept because setenv can invalidate the pointers that getenv returned; the variables
  // are restored at the end.
  const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  unsetenv("LC_ALL");
  // An empty LC_MESSAGES is skipped in favour of LANG, whose encoding and @ modifier are cut off.
  // A C locale in LC_ALL, which is checked first, gives an empty name.
  setenv("LC_MESSAGES", "", 1);
  setenv("LANG", "de_DE.UTF-8@euro", 1);
  EXPECT_EQ(UserLocaleName(), "de_DE");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(UserLocaleName(), "");
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i)
    if (saved[i]) setenv(names[i], keep[i].c_str(), 1); else unsetenv(names[i]);
}

// A suggestion is found despite swapped, missing or extra letters and any case, from the start of
// a name, or from letters that appear in order within a long name. When nothing is close, as with
// "xyz" or "outputfile", the result is empty rather than a guess.
TEST(CommandLineCheck, ClosestKnownOptionForAMistypedName) {
  const std::pair<const char*, const char*> cases[] = {
      {"expotr", "export"},                   // two letters swapped
      {"EXPORTFOLDER", "exportfolders"},      // a letter missing, in any case
      {"exportfile", "exportfiles"},          // the nearer of two
      {"filterexlude", "filterexclude"},
      {"exportcsv", "export"},
      {"h", "help"},                          // the start of a name
      {"dump", "dumpmftfile"},
      {"grey", "treemapimagegray"},           // a part of a long name, a letter off
      {"width", "treemapimagewidth"},
      {"treemapwidth", "treemapimagewidth"},  // its letters, in order
      {"xyz", ""},                            // nothing close: no guess
      {"outputfile", ""},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(ClosestOptionName(given), expected) << given;
}

// Only the start of the problem text is compared, so hints may follow it. An empty expected text
// means the line must have no problem at all. Only the first problem is reported, so --bogus is
// named before --expotr. A missing value is caught even for a repeated option whose value would be
// ignored. Filter positions count characters as typed, so "Größe" counts as five.
TEST(CommandLineCheck, FirstProblemOfALine) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;  // the start of it; empty: none
  };
  const Case cases[] = {
      {{"/data", "--export=x.csv", "--sortby=2", "-debug", "--filter='My Documents' | >1G"}, ""},
      {{"--EXPORT=x.csv", "--Export=", "--exportfolders", "--treemapimagewidth=0x400", "/data"}, ""},
      {{"-setlanguage", "de"}, ""},
      {{"-uninstall"}, ""},
      {{"--", "--expotr"}, ""},  // after -- it is a target
      {{"--expotr=x", "/d"}, "unknown option --expotr; did you mean --export?"},
      {{"-zzz"}, "unknown option -zzz (quorvel --help lists them all)"},
      {{"--export=a", "--bogus", "--expotr"}, "unknown option --bogus"},
      {{"--export", "report.csv", "/d"}, "--export needs a value: write --export=FILE (--export=report.csv)"},
      {{"--export", "/d"}, "--export needs a value: write --export=FILE (--export=/d)"},
      {{"--treemapimagewidth", "/d"}, "--treemapimagewidth needs a value: write --treemapimagewidth=N"},
      {{"--treemapimagewidth", "800"}, "--treemapimagewidth needs a value: write --treemapimagewidth=N "
                                       "(--treemapimagewidth=800)"},
      {{"--filter"}, "--filter needs a value: write --filter=TEXT"},
      {{"--export=a", "--export"}, "--export needs a value"},  // also where it would not count
      {{"--sortby=size"}, "--sortby=size: not a whole number"},
      {{"--treemapimageheight=70000"}, "--treemapimageheight=70000: must be from 1 to 65535"},
      {{"--exportmftrecno=yes"}, "--exportmftrecno=yes: give 1 or 0 (--exportmftrecno alone means 1)"},
      {{"--treemapimagegray=true"}, "--treemapimagegray=true: give 1 or 0"},
      // Filters point at the character as typed: before the apostrophes became quotes
      // and the blanks around bars went, counting characters rather than bytes.
      {{"--filterexclude='a b' | >1X"}, "--filterexclude: \">1X\" is not a size, date or time at character 9"},
      {{"--filter=Größe >1X"}, "--filter: \">1X\" is not a size, date or time at character 7"},
      {{"--filter='My Documents"}, "--filter: a quote is not closed at character 1"},
      {{"--filter=*.txt|/[/"}, "--filter: not a regular expression: missing terminating ] for character class "
                               "at character 7"},
      {{"/d", "-setlanguage", "de"}, "-setlanguage is a command of its own and comes first: quorvel -setlanguage CODE"},
      {{"-uninstall=1"}, "-uninstall is a command of its own and comes first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string() : c.args[0]);
    // CommandLineProblem returns the text without the "quorvel: " prefix that the program cases
    // below expect on standard error.
    const std::string problem = CommandLineProblem(Line(c.args));
    if (c.problem.empty())
      EXPECT_EQ(problem, "");
    else
      EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
  }
}

// Checks the option table against itself, the settings, the help and the README. The first check
// is that option names are unique regardless of case.
TEST(OptionTable, OneRowPerOptionForSettingsHelpAndOutputs) {
  std::set<std::string> names;
  for (const TOptionSpec& o : CommandOptions()) EXPECT_TRUE(names.insert(AsciiLowered(o.Name)).second) << o.Name;

  // Every output of a headless run is a FILE option filling the setting it writes from.
  for (const THeadlessOutput& out : HeadlessOutputs()) {
    // Each headless output must name an existing Path option whose member pointer is the same
    // string field the output writes from.
    const TOptionSpec* o = FindCommandOption(out.Option);
    ASSERT_NE(o, nullptr) << out.Option;
    EXPECT_EQ(o->Kind, TOptionKind::Path);
    EXPECT_EQ(std::get<std::string TStartupSettings::*>(o->Field), out.File);
  }

  // With nothing given every setting is the struct's default, which --help names.
  const TStartupSettings none = ReadStartupSettings(Line({}));
  // A default-constructed struct, compared with what reading an empty line yields.
  const TStartupSettings fresh;
  for (const TOptionSpec& o : CommandOptions()) {
    SCOPED_TRACE(std::string(o.Name));
    // Field is a variant of member pointers. For flags and numbers, the value read from an empty
    // line must equal the struct's default, and DefaultText must print it as the help does: "on"
    // or "off" for a flag, the digits for a number. Text options default to empty.
    if (const auto* flag = std::get_if<bool TStartupSettings::*>(&o.Field)) {
      EXPECT_EQ(none.*(*flag), fresh.*(*flag));
      EXPECT_EQ(DefaultText(o), none.*(*flag) ? "on" : "off");
    } else if (const auto* number = std::get_if<int TStartupSettings::*>(&o.Field)) {
      EXPECT_EQ(none.*(*number), fresh.*(*number));
      EXPECT_EQ(DefaultText(o), std::to_string(none.*(*number)));
    } else if (const auto* text = std::get_if<std::string TStartupSettings::*>(&o.Field)) {
      EXPECT_EQ(none.*(*text), "");
    } else {
      // In the remaining case, alternative 0 (no field) must occur exactly for command options.
      EXPECT_EQ(o.Field.index() == 0, o.Kind == TOptionKind::Command);
    }
  }

  // The help lists every option within 80 columns, and the README shows that help.
  const std::string help = CommandLineHelp();
  // Every option appears in the help as "  --name", every help line is at most 79 characters, and
  // README.md in the source folder must contain the whole help text verbatim.
  for (const TOptionSpec& o : CommandOptions())
    EXPECT_NE(help.find("  --" + std::string(o.Name)), std::string::npos) << o.Name;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  std::ifstream readme(std::string(QV_SOURCE_DIR) + "/README.md");
  const std::string readmeText(std::istreambuf_iterator<char>(readme), {});
  EXPECT_NE(readmeText.find(help), std::string::npos) << "README.md does not show the output of --help";
}

TEST(OptionTable, PathValuesStartingWithTildeAreInTheHomeFolder) {
  // HOME is pointed at a fixed folder and restored at the end. Only a "~" that stands alone or
  // starts "~/" expands; "~other" and a tilde inside a path stay as written. A filter is not a
  // path, so "~/x" survives there, while PathOption expands configfolder just as the settings do.
  const char* saved = getenv("HOME");
  const std::string keep = saved ? saved : "";
  setenv("HOME", "/home/tester", 1);
  const std::pair<std::string, std::string> cases[] = {
      {"~/x.csv", "/home/tester/x.csv"}, {"~", "/home/tester"}, {"~other/x", "~other/x"},
      {"a/~/x", "a/~/x"},                {"", ""},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(ExpandHomeFolder(given), expected) << given;
  const TCommandLine cl = Line({"--export=~/out/%d.csv", "--treemapimagefile=~/m.png", "--configfolder=~/cfg",
                                "--filter=~/x", "/data"});
  const TStartupSettings s = ReadStartupSettings(cl);
  EXPECT_EQ(s.Export, "/home/tester/out/%d.csv");
  EXPECT_EQ(s.TreemapImageFile, "/home/tester/m.png");
  EXPECT_EQ(s.ConfigFolder, "/home/tester/cfg");
  EXPECT_EQ(PathOption(cl, "configfolder"), "/home/tester/cfg");
  EXPECT_EQ(s.Filter, u"~/x");  // a filter is no path
  if (saved) setenv("HOME", keep.c_str(), 1); else unsetenv("HOME");
}

TEST(ScanProgressLine, QuietForASecondThenAtMostFourTimesASecondAndErased) {
  using namespace std::chrono_literals;
  // The clock is injected through the lambda that returns `now`, so time advances only when the
  // test moves it.
  std::chrono::steady_clock::time_point now{};
  std::string written;
  TScanProgressLine line([&](std::string_view s) { written += s; }, [&] { return now; });
  // What a terminal shows of what was written: "\r" goes back to the line's start.
  auto visible = [&] {
    std::string screen;
    size_t at = 0;
    for (char c : written) {
      if (c == '\r') { at = 0; continue; }
      if (at < screen.size()) screen[at] = c; else screen += c;
      ++at;
    }
    return screen.substr(0, screen.find_last_not_of(' ') + 1);
  };
  const TScanWaitHooks hooks = line.Hooks();
  // Timeline: nothing is written at 900 ms, while the line is still within its first quiet second;
  // at 1100 ms the latest counts appear. At 1200 ms, 100 ms after the last write, it is too soon;
  // at 1400 ms the new counts show. A first field of 0 leaves out the percentage.
  hooks.Progress({0, 10, 2});
  hooks.Idle();
  now += 900ms;
  hooks.Idle();
  EXPECT_EQ(written, "");  // a quick scan shows nothing
  now += 200ms;
  hooks.Idle();
  EXPECT_EQ(visible(), "quorvel: scanning: 10 files, 2 folders");
  hooks.Progress({50, 400, 30});
  now += 100ms;
  hooks.Idle();
  EXPECT_EQ(visible(), "quorvel: scanning: 10 files, 2 folders");  // too soon after the last
  now += 200ms;
  hooks.Idle();
  EXPECT_EQ(visible(), "quorvel: scanning: 50%, 400 files, 30 folders");
  hooks.Progress({50, 7, 1});
  now += 300ms;
  hooks.Idle();
  EXPECT_EQ(visible(), "quorvel: scanning: 50%, 7 files, 1 folders");  // nothing of the longer line left
  // Erase blanks the line and leaves the cursor at its start, so the written text ends with "\r".
  line.Erase();
  EXPECT_EQ(visible(), "");
  EXPECT_EQ(written.back(), '\r');
}

TEST(ScanProgressLine, NothingToEraseAfterAQuickScan) {
  std::string written;
  TScanProgressLine line([&](std::string_view s) { written += s; });
  // Progress followed at once by Tick, still inside the quiet second, writes nothing, so Erase has
  // nothing to clear and writes nothing either.
  line.Hooks().Progress({100, 5, 1});
  line.Tick();
  line.Erase();
  EXPECT_EQ(written, "");
}

// The program as a person runs it, on two small folders to scan.
namespace {

// Two separate folders, each holding one file with its own extension, to scan as targets.
void TwoFolders(const TTempFolder& tmp) {
  tmp.Dir("data");
  tmp.File("data/a.txt", 100);
  tmp.Dir("more");
  tmp.File("more/b.bin", 300);
}

}  // namespace

// Runs the built program, with every "@" replaced by the run's temporary folder in both the
// arguments and the environment. Each rejected line exits with status 2 and leaves no file behind.
// Two targets with one --export give x.csv and x_1.csv, and "~/x.csv" lands in the home folder
// named by HOME. When no line is expected, standard error must be empty.
TEST(CommandLineProgram, StatusFirstLineAndFilesWritten) {
  struct Case {
    std::vector<std::string> args;  // "@" stands for the run's folder
    int status;
    std::string firstLine;  // the start of standard error's first line; empty: nothing there
    std::set<std::string> written;  // the files the run left, below its folder
    std::string environment = {};
  };
  const Case cases[] = {
      {{"--expotr=@/x.csv", "@/data"}, 2, "quorvel: unknown option --expotr; did you mean --export?", {}},
      // Without the check this wrote a file called "1" and scanned x.csv.
      {{"--export", "x.csv", "@/data"}, 2, "quorvel: --export needs a value: write --export=FILE (--export=x.csv)", {}},
      {{"--treemapimagefile=@/m.png", "--treemapimagewidth=wide", "@/data"},
       2, "quorvel: --treemapimagewidth=wide: not a whole number", {}},
      // Without the check this wrote an export with no rows at all.
      {{"--export=@/x.csv", "--filter=*.txt >10MiB", "@/data"},
       2, "quorvel: --filter: \">10MiB\" is not a size, date or time at character 7", {}},
      {{"--export=@/x.csv"}, 2, "quorvel: no target given", {}},
      {{"@/data"}, 2, "quorvel: no display to open the window on", {}},
      {{"--dumpmftfile=@/d.mft", "@/data", "@/more"}, 2, "quorvel: --dumpmftfile saves one drive's", {}},
      {{"--export=@/x.csv", "--filter='a b' | *.txt", "@/data"}, 0, "", {"x.csv"}},
      {{"--export=@/x.csv", "@/data", "@/more"}, 0, "", {"x.csv", "x_1.csv"}},
      {{"--export=~/x.csv", "@/data"}, 0, "", {"home/x.csv"}, "HOME=@/home"},
      // Qt's own warning about the runtime folder stays off standard error.
      {{"--treemapimagefile=@/m.png", "--treemapimagewidth=64", "--treemapimageheight=48", "@/data"},
       0, "", {"m.png"}, "env -u XDG_RUNTIME_DIR"},
  };
  for (const Case& c : cases) {
    TTempFolder tmp;
    TwoFolders(tmp);
    tmp.Dir("home");
    auto place = [&](std::string s) {
      // Replaces every "@", not only the first, since one argument can hold several.
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, tmp.Path());
      return s;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(place(a));
    SCOPED_TRACE(args[0]);
    // The case's environment text is passed to RunQuorvel after the same substitution; an empty
    // one passes "".
    const TProgramRun r = RunQuorvel(tmp, args, place(c.environment));
    EXPECT_EQ(r.Status, c.status);
    if (c.firstLine.empty())
      EXPECT_EQ(r.Stderr, "");
    else
      EXPECT_TRUE(r.FirstErrorLine().starts_with(c.firstLine)) << r.Stderr;
    std::set<std::string> written;
    // Collects every regular file the run left behind. The scanned folders, the config folder and
    // the captured stderr.txt are left out, so only the outputs remain.
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path())) {
      const std::string rel = std::filesystem::relative(e.path(), tmp.Path());
      if (e.is_regular_file() && !rel.starts_with("data/") && !rel.starts_with("more/") &&
          !rel.starts_with("config/") && rel != "stderr.txt")
        written.insert(rel);
    }
    EXPECT_EQ(written, c.written);
  }
}

TEST(CommandLineProgram, HelpAndVersionOnStandardOutput) {
  TTempFolder tmp;
  // --help takes precedence over the export and the unknown --bogus: the status is 0, standard
  // output holds exactly the help, standard error is empty and no export is written. "-VERSION" is
  // recognised in capitals.
  const TProgramRun help = RunQuorvel(tmp, {"--export=x.csv", "--help", "--bogus"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Stdout, CommandLineHelp());
  EXPECT_EQ(help.Stderr, "");
  const TProgramRun version = RunQuorvel(tmp, {"-VERSION"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_TRUE(version.Stdout.starts_with("quorvel ")) << version.Stdout;
  EXPECT_FALSE(std::filesystem::exists(tmp / "x.csv"));
}

TEST(CommandLineProgram, SeveralTargetsAreSeveralSources) {
  TTempFolder tmp;
  TwoFolders(tmp);
  // One --export with two targets gives one export per target, x.csv for data and x_1.csv for
  // more, each rooted at its own target. The file-types table is a single file covering both
  // extensions.
  const TProgramRun r = RunQuorvel(tmp, {"--export=" + tmp / "x.csv", "--exportfiletypes=" + tmp / "types.csv",
                                         tmp / "data", tmp / "more"});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // One export per source, each rooted at its own target; one table of both.
  const std::string first = read(tmp / "x.csv"), second = read(tmp / "x_1.csv"), types = read(tmp / "types.csv");
  EXPECT_NE(first.find(tmp / "data/a.txt"), std::string::npos);
  // The first export must not reach into the second target's folder.
  EXPECT_EQ(first.find(tmp / "more"), std::string::npos);
  EXPECT_NE(second.find(tmp / "more/b.bin"), std::string::npos);
  EXPECT_NE(types.find("\".txt\""), std::string::npos);
  EXPECT_NE(types.find("\".bin\""), std::string::npos);
}
