// The configuration file: its INI form, encoded texts, location and portable mode,
// byte-order marks, the key table, the reset command and the start-up sequence.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/config_keys.h"
#include "app/config_location.h"
#include "app/config_text.h"
#include "app/ini_file.h"
#include "app/startup.h"
#include "base/name_codec.h"
#include "platform/read_only_file.h"
#include "support/startup_folders.h"
#include "support/temp_folder.h"

namespace {

// Returns whatever ReadWholeFile left in the string; its result is not checked, so a failed read
// shows up only as a mismatch in the comparison that follows.
std::string Slurp(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

// Binary mode keeps CR LF pairs and byte-order marks exactly as given. The temporary stream closes
// at the end of the statement, so the bytes are on disk before the next line reads them.
void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// True for anything at the path, a folder as well as a file, since stat succeeds for both.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Loading skips the byte-order mark, comment lines, lines without '=' and any line before the
// first section. Section and key names match without case. Only the key's blanks are trimmed, so
// the value keeps its two blanks on each side, while the CR is dropped. For a repeated key, the
// first value wins.
TEST(IniFile, ReadsSectionsAndKeysWithoutCaseAndValuesAsWritten) {
  TIniFile ini;
  ini.LoadFromText(
      "\xEF\xBB\xBF; comment\r\n"
      "orphan=before any section\r\n"
      "[frmQuorvelMain]\r\n"
      "language=de\r\n"
      "  Padded  =  two blanks each side  \r\n"
      "language=second is ignored\r\n"
      "no equals sign here\r\n"
      "empty=\r\n"
      "[History]\n"
      "search1={UTF8}:c3a9\n"
      "[FRMQUORVELMAIN]\n"
      "late=merged\n"
      "# another comment\n");
  // A second header that differs only in case is merged into the first section, which keeps its
  // first spelling, so only two names are listed.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"frmQuorvelMain", "History"}));
  EXPECT_EQ(ini.ReadString("FRMquorvelmain", "LANGUAGE", "x"), "de");
  EXPECT_EQ(ini.ReadString("frmQuorvelMain", "padded", "x"), "  two blanks each side  ");
  EXPECT_EQ(ini.ReadString("frmQuorvelMain", "empty", "x"), "");
  EXPECT_EQ(ini.ReadString("frmQuorvelMain", "late", "x"), "merged");
  EXPECT_EQ(ini.ReadString("history", "search1", "x"), "{UTF8}:c3a9");
  EXPECT_EQ(ini.ReadString("frmQuorvelMain", "orphan", "x"), "x");
  EXPECT_EQ(ini.ReadString("nosuch", "language", "x"), "x");
  // Loading alone does not count as a change, so nothing would be saved.
  EXPECT_FALSE(ini.Modified());
}

// ReadBool accepts TRUE/yes/y/1 and False/NO/n/0 in any case and falls back to the default for
// anything else. ReadInteger trims blanks and reads a leading '$' as hex, so $1F gives 31.
TEST(IniFile, TypedReads) {
  TIniFile ini;
  ini.LoadFromText("[s]\nt1=TRUE\nt2=yes\nt3=y\nf1=False\nf2=NO\nf3=n\nn1=1\nn0=0\njunk=maybe\n"
                   "i= 42 \nie=\nineg=-7\nihex=$1F\nibad=12abc\n");
  for (const char* k : {"t1", "t2", "t3", "n1"}) EXPECT_TRUE(ini.ReadBool("s", k, false)) << k;
  for (const char* k : {"f1", "f2", "f3", "n0"}) EXPECT_FALSE(ini.ReadBool("s", k, true)) << k;
  EXPECT_TRUE(ini.ReadBool("s", "junk", true));
  EXPECT_FALSE(ini.ReadBool("s", "junk", false));
  EXPECT_TRUE(ini.ReadBool("s", "absent", true));
  EXPECT_EQ(ini.ReadInteger("s", "i", 5), 42);
  EXPECT_EQ(ini.ReadInteger("s", "ie", 5), 0);  // empty reads as 0
  EXPECT_EQ(ini.ReadInteger("s", "ineg", 5), -7);
  EXPECT_EQ(ini.ReadInteger("s", "ihex", 5), 31);
  EXPECT_EQ(ini.ReadInteger("s", "absent", 5), 5);
  // Trailing junk throws instead of yielding the default or the leading 12.
  EXPECT_THROW(ini.ReadInteger("s", "ibad", 5), TConfigValueError);
}

TEST(IniFile, WritesDeletesAndRefusesLineBreaks) {
  TIniFile ini;
  ini.LoadFromText("[A]\nk=1\nother=2\n[B]\nx=y\n");
  // Lookups ignore case, so "a"/"K" change [A] k, and the stored spelling stays "k". New keys go
  // to the end of their section, and new sections go last after a blank line.
  ini.WriteString("a", "K", "changed");
  ini.WriteBool("a", "flag", true);
  ini.WriteInteger("new", "n", -3);
  ini.DeleteKey("A", "other");
  ini.EraseSection("b");
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ini.ToText(), "[A]\nk=changed\nflag=TRUE\n\n[new]\nn=-3\n");

  // Names or values that could plant another line, key or section throw invalid_argument and leave
  // the contents exactly as they were.
  const std::string before = ini.ToText();
  EXPECT_THROW(ini.WriteString("A", "k", "one\nnew=planted"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A", "k", "cr\r"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A", "a=b", "v"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A]x", "k", "v"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A", " k", "v"), std::invalid_argument);
  EXPECT_EQ(ini.ToText(), before);
}

// Printable ASCII is stored as is. Anything else becomes "{UTF8}:" followed by the lowercase hex
// of the whole text's UTF-8 bytes, so é (C3 A9) gives "{UTF8}:c3a9". A text that already begins
// with the exact prefix is encoded too, so reading it back cannot change it.
TEST(ConfigText, EncodesEverythingButPrintableAscii) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"*.txt", "*.txt"},
      {u"", ""},
      {u"\u00e9", "{UTF8}:c3a9"},
      {u"\u6587\u4ef6 *.doc", "{UTF8}:e69687e4bbb6202a2e646f63"},
      {u"a\nb", "{UTF8}:610a62"},        // a line break would split the INI line
      {u"tab\there", "{UTF8}:7461620968657265"},
      {u"{UTF8}:41", "{UTF8}:7b555446387d3a3431"},  // would otherwise decode to "A"
      {u"{utf8}:41", "{utf8}:41"},
  };
  for (const auto& [text, stored] : cases) {
    EXPECT_EQ(EncodeConfigText(text), stored);
    EXPECT_EQ(DecodeConfigText(stored), text);
  }
  EXPECT_EQ(DecodeConfigText("{utf8}:c3a9"), u"{utf8}:c3a9");  // prefix is case-sensitive
  EXPECT_EQ(DecodeConfigText("{UTF8}:41zz42"), std::u16string(u"A\0B", 3));  // bad pair: 0
  EXPECT_EQ(DecodeConfigText("{UTF8}:414"), u"A");                            // odd digit dropped
  EXPECT_EQ(DecodeConfigText("caf\xC3\xA9"), u"caf\u00e9");                   // raw UTF-8
}

TEST(ConfigText, NonAsciiTextsSurviveTheFileRoundTrip) {
  TTempFolder tmp;
  const std::string path = tmp / "Quorvel3.ini";
  const std::u16string texts[] = {
      u"\u00c4rger \u00fcber \u00f6l", u"\u6587\u4ef6\u5939 | *.\u56fe",
      u"emoji \U0001F600", u"  blanks around  ", u"line\nbreak",
      NameFromBytes("bad \xFF\xFE utf8"),  // a name that is not valid UTF-8 keeps its bytes
  };
  {
    TIniFile ini(path);
    for (size_t i = 0; i < std::size(texts); ++i)
      ini.WriteString("history", "search" + std::to_string(i + 1), EncodeConfigText(texts[i]));
    ini.WriteString("frmQuorvelMain", "export_folder", "/home/j\xC3\xBCrgen/Dokumente");
    ini.UpdateFile();
  }
  const std::string onDisk = Slurp(path);
  // Everything before the folder line is the history section, and its encoded texts must put no
  // byte of 0x80 or above on disk.
  for (unsigned char c : onDisk.substr(0, onDisk.find("export_folder"))) EXPECT_LT(c, 0x80);
  TIniFile back(path);
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(DecodeConfigText(back.ReadString("history", "search" + std::to_string(i + 1), "")), texts[i]);
  // Folders are stored as they are.
  EXPECT_EQ(back.ReadString("FRMQUORVELMAIN", "EXPORT_FOLDER", ""), "/home/j\xC3\xBCrgen/Dokumente");
}

// A storage object bound to a path writes itself back when destroyed, but only if something
// changed and it is not read-only.
TEST(IniFile, SavesOnlyChangesAndNeverWhenReadOnly) {
  TTempFolder tmp;
  const std::string path = tmp / "c.ini";
  Put(path, "[s]\nk=v\n; my comment\n");
  {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
  }  // nothing changed: the file (with its comment) stays as it was
  EXPECT_EQ(Slurp(path), "[s]\nk=v\n; my comment\n");
  {
    TIniFile ini(path);
    ini.WriteString("s", "k", "w");
    ini.SetReadOnly(true);  // as after a reset: closing writes nothing
  }
  EXPECT_EQ(Slurp(path), "[s]\nk=v\n; my comment\n");
  {
    TIniFile ini(path);
    ini.WriteString("s", "k", "w");
  }  // saved when the storage goes away
  // Saving rebuilds the file from the parsed data, so the comment is gone.
  EXPECT_EQ(Slurp(path), "[s]\nk=w\n");

  // WriteIniValue creates a missing file holding just that one section and key.
  WriteIniValue(tmp / "fresh.ini", "frmQuorvelMain", "language", "de");
  EXPECT_EQ(Slurp(tmp / "fresh.ini"), "[frmQuorvelMain]\nlanguage=de\n");
}

// A folder at the path makes the storage read-only. UpdateFile then silently writes nothing,
// whereas WriteIniValue throws.
TEST(IniFile, UnreadableFileIsNeverOverwritten) {
  TTempFolder tmp;
  tmp.Dir("dir.ini");  // exists but cannot be read as a file
  TIniFile ini(tmp / "dir.ini");
  EXPECT_TRUE(ini.ReadOnly());
  ini.WriteString("s", "k", "v");
  EXPECT_NO_THROW(ini.UpdateFile());
  EXPECT_THROW(WriteIniValue(tmp / "dir.ini", "s", "k", "v"), std::runtime_error);
}

// Paths are checked in this order: the command-line folder, then the folder named in the system
// folder's "configfolder" file, then Quorvel3.ini beside the program. Failing all of those, the
// Quorvel folder under the user's config folder is created and used. Each of the first three makes
// the run portable.
TEST(ConfigLocation, RulesInOrderAndPortableMode) {
  TTempFolder tmp;
  tmp.Dir("etc");
  tmp.Dir("bin");
  tmp.Dir("home");
  TConfigLocationRules rules;
  rules.SystemFolder = tmp / "etc";
  rules.ExecutableFolder = tmp / "bin";
  rules.UserConfigFolder = tmp / "home/.config";

  // Nothing named and nothing beside the program: the user's folder, created.
  TConfigLocation where = LocateConfigFile(rules);
  EXPECT_EQ(where.Path, tmp / "home/.config/Quorvel/Quorvel3.ini");
  EXPECT_FALSE(where.Portable);
  EXPECT_TRUE(Exists(tmp / "home/.config/Quorvel"));

  // A configuration beside the program makes it portable.
  tmp.File("bin/Quorvel3.ini", 0);
  where = LocateConfigFile(rules);
  EXPECT_EQ(where.Path, tmp / "bin/Quorvel3.ini");
  EXPECT_TRUE(where.Portable);

  // The administrator's folder comes before that; missing levels are created.
  Put(tmp / "etc/configfolder", "  " + (tmp / "admin/cfg/") + "  \nsecond line ignored\n");
  where = LocateConfigFile(rules);
  // Only the first line of "configfolder" counts. Its surrounding blanks and trailing slash are
  // dropped, and the missing admin/cfg levels are created.
  EXPECT_EQ(where.Path, tmp / "admin/cfg/Quorvel3.ini");
  EXPECT_TRUE(where.Portable);
  EXPECT_TRUE(Exists(tmp / "admin/cfg"));

  // The command line comes first of all; its trailing slash does not matter.
  rules.CommandLineFolder = tmp / "cl/sub/";
  where = LocateConfigFile(rules);
  EXPECT_EQ(where.Path, tmp / "cl/sub/Quorvel3.ini");
  EXPECT_TRUE(where.Portable);

  // A named folder that cannot be made is passed over, on to the later rules.
  tmp.File("blocker", 1);
  // A plain file named blocker means no folder can be made beneath it. With that folder passed
  // over, the expected result is the file beside the program.
  rules.CommandLineFolder = tmp / "blocker/cfg";
  where = LocateConfigFile(rules);
  EXPECT_EQ(where.Path, tmp / "bin/Quorvel3.ini");
}

// Only a complete three-byte mark at the very start is removed. A partial mark, or one later in
// the file, stays, and a file holding only the mark becomes empty.
TEST(ConfigLocation, ByteOrderMarkRemoval) {
  TTempFolder tmp;
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF[s]\nk=v\n", "[s]\nk=v\n"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB", "\xEF\xBB"},
      {"[s]\n\xEF\xBB\xBF", "[s]\n\xEF\xBB\xBF"},
      {"", ""},
  };
  for (const auto& [before, after] : cases) {
    Put(tmp / "c.ini", before);
    RemoveUtf8Bom(tmp / "c.ini");
    EXPECT_EQ(Slurp(tmp / "c.ini"), after);
  }
  // A missing file is not created by the removal.
  RemoveUtf8Bom(tmp / "missing.ini");
  EXPECT_FALSE(Exists(tmp / "missing.ini"));
}

TEST(ConfigLocation, ResetDeletesOrSaysWhyNot) {
  TTempFolder tmp;
  Put(tmp / "Quorvel3.ini", "[s]\n");
  // Success and an already-missing file both return no message.
  EXPECT_EQ(ResetConfigFile(tmp / "Quorvel3.ini"), std::nullopt);
  EXPECT_FALSE(Exists(tmp / "Quorvel3.ini"));
  EXPECT_EQ(ResetConfigFile(tmp / "Quorvel3.ini"), std::nullopt);  // already gone
  tmp.Dir("Quorvel3.ini");  // something that unlink cannot remove
  const auto error = ResetConfigFile(tmp / "Quorvel3.ini");
  ASSERT_TRUE(error.has_value());
  // The message for a path that cannot be unlinked names that path.
  EXPECT_NE(error->find(NameFromBytes(tmp / "Quorvel3.ini")), std::u16string::npos);
  EXPECT_EQ(ResetConfigQuestion().back(), u'?');
}

TEST(ConfigKeys, TableDefaultsAndOverridableKeys) {
  TConfigContext ctx;
  ctx.LanguageCode = "zh_CN";
  ctx.DocumentsFolder = "/home/u/Documents";
  // Section and key lookups ignore case. Run-as-admin and the context menu default to TRUE only
  // while the context is not portable.
  EXPECT_EQ(ConfigDefault("frmquorvelmain", "ACTRUNASADMIN_CHECKED", ctx), "TRUE");
  EXPECT_EQ(ConfigDefault(kMainSection, "actWindowsContextMenu_Checked", ctx), "TRUE");
  ctx.Portable = true;
  EXPECT_EQ(ConfigDefault(kMainSection, "actRunAsAdmin_Checked", ctx), "FALSE");
  EXPECT_EQ(ConfigDefault(kMainSection, "actWindowsContextMenu_Checked", ctx), "FALSE");
  // Some defaults come from the context: the language from LanguageCode and the export folder from
  // DocumentsFolder.
  EXPECT_EQ(ConfigDefault(kMainSection, "language", ctx), "zh_CN");
  EXPECT_EQ(ConfigDefault(kMainSection, "export_folder", ctx), "/home/u/Documents");
  EXPECT_EQ(ConfigDefault(kMainSection, "maxfiles", ctx), "1000");
  EXPECT_EQ(ConfigDefault(kMainSection, "panTreemap_Height", ctx), "223");
  EXPECT_EQ(ConfigDefault(kMainSection, "col3width", ctx), std::nullopt);  // the view's own
  EXPECT_EQ(ConfigDefault(kMainSection, "color4", ctx), std::nullopt);     // the palette's
  EXPECT_EQ(ConfigDefault(kExportOptionsSection, "cbExportDriveSize_Checked", ctx), "TRUE");

  // Numbered keys are known only within their table ranges, so color12 is known while color13 is
  // not. The zero-padded color05 and search0 are unknown as well.
  const std::pair<std::pair<const char*, const char*>, int> rows[] = {
      // 1: known and overridable, 0: known, not overridable, -1: unknown
      {{"frmQuorvelMain", "color11"}, 1},   {{"frmQuorvelMain", "color12"}, 0},
      {{"frmQuorvelMain", "color13"}, -1},  {{"frmQuorvelMain", "color05"}, -1},
      {{"frmQuorvelMain", "col8pos"}, 0},   {{"frmQuorvelMain", "col9pos"}, -1},
      {{"frmQuorvelMain", "extcol6width"}, 0}, {{"frmQuorvelMain", "extcol7width"}, -1},
      {{"frmQuorvelMain", "tmfileextensions13"}, 1}, {{"frmQuorvelMain", "export_folder"}, 0},
      {{"CustomFolders", "CustomFolder20"}, 1}, {{"CustomFolders", "CustomFolder21"}, 0},
      {{"history", "search20"}, 1},         {{"history", "searchFI3"}, 0},
      {{"history", "search0"}, -1},         {{"frmExportOptions", "cbExportDates_Checked"}, 0},
      {{"frmExportTreemap", "edWidth_Text"}, 1}, {{"frmQuorvelMain", "nosuchkey"}, -1},
  };
  for (const auto& [key, expected] : rows) {
    const TConfigKey* row = FindConfigKey(key.first, key.second);
    EXPECT_EQ(row ? (row->Overridable ? 1 : 0) : -1, expected) << key.first << "." << key.second;
  }
}

// Typed reads use the table default for a missing or damaged value.
TEST(ConfigKeys, TypedReadsWithTableDefaultsAndRangeRules) {
  TConfigContext ctx;
  TIniFile ini;
  ini.LoadFromText(
      "[frmQuorvelMain]\nshowtreemap=no\nenabledragdrop=2\ngradientenabled=x\nfontheight4=abc\n"
      "edFilterInclude_Text={UTF8}:c3a9\n");
  EXPECT_FALSE(ConfigBool(ini, ctx, kMainSection, "showtreemap"));
  EXPECT_TRUE(ConfigBool(ini, ctx, kMainSection, "showfiletypes"));
  EXPECT_FALSE(ConfigBool(ini, ctx, kMainSection, "enabledragdrop"));  // on only for 1
  EXPECT_TRUE(ConfigBool(ini, ctx, kMainSection, "gradientenabled"));  // damaged: default
  EXPECT_EQ(ConfigInteger(ini, ctx, kMainSection, "fontheight4"), 12);  // damaged: default
  EXPECT_EQ(ConfigInteger(ini, ctx, kMainSection, "FileNodeMinGroupSize"), 4);
  EXPECT_EQ(ConfigText(ini, ctx, kMainSection, "edFilterInclude_Text"), u"\u00e9");
  EXPECT_EQ(ConfigText(ini, ctx, kMainSection, "export_extension"), u".csv");
  EXPECT_THROW(ConfigBool(ini, ctx, kMainSection, "nosuchkey"), std::logic_error);
  // Keys that are unknown, or not usable this way, throw logic_error rather than returning a
  // value.
  EXPECT_THROW(ConfigInteger(ini, ctx, kMainSection, "col1width"), std::logic_error);

  // Returns a fresh storage per row, so no row sees another's key.
  auto with = [](const std::string& line) {
    auto ini = std::make_unique<TIniFile>();
    ini->LoadFromText("[frmQuorvelMain]\n" + line + "\n");
    return ini;
  };
  // A missing key gives the default of 1000, while empty or non-numeric text gives 0. The value
  // 500, outside the accepted values, falls back to 1000.
  const std::pair<std::string, int> maxfiles[] = {
      {"", 1000}, {"maxfiles=100000", 100000}, {"maxfiles=500", 1000},
      {"maxfiles=", 0}, {"maxfiles=abc", 0}, {"maxfiles=0", 0}};
  for (const auto& [line, v] : maxfiles) EXPECT_EQ(MaxFilesSetting(*with(line)), v) << line;
  // For dupmethod, the out-of-range value 3 gives 0, not the default of 2. For decimalplaces, 7
  // and -1 fall back to 1. Each setting has its own fallback.
  const std::pair<std::string, int> dup[] = {{"", 2}, {"dupmethod=1", 1}, {"dupmethod=3", 0}, {"dupmethod=", 0}, {"dupmethod=x", 0}};
  for (const auto& [line, v] : dup) EXPECT_EQ(DupMethodSetting(*with(line)), v) << line;
  const std::pair<std::string, int> dec[] = {{"", 1}, {"decimalplaces=4", 4}, {"decimalplaces=7", 1}, {"decimalplaces=", 0}, {"decimalplaces=-1", 1}};
  for (const auto& [line, v] : dec) EXPECT_EQ(DecimalPlacesSetting(*with(line)), v) << line;
  const std::pair<std::string, int> theme[] = {{"", 0}, {"uitheme=2", 2}, {"uitheme=3", 0}};
  for (const auto& [line, v] : theme) EXPECT_EQ(UIThemeSetting(*with(line)), v) << line;
}

TEST(Startup, SetLanguageWritesAndEndsUninstallStopsEarly) {
  TTempFolder tmp;
  tmp.Dir("bin");
  tmp.Dir("locale");
  tmp.Dir("locale/de");
  TStartupEnvironment env;
  PlaceConfigFoldersIn(env, tmp);
  env.LocaleFolder = tmp / "locale";
  env.LocaleName = "de_CH";
  const std::string ini = tmp / "config/Quorvel/Quorvel3.ini";

  // With a code, -setlanguage writes only that key to the user's file and marks the run to end.
  TStartup s = PrepareStartup(TCommandLine({"-setlanguage", "zh_CN"}), env);
  EXPECT_TRUE(s.EndAfterSetLanguage);
  EXPECT_EQ(s.SetLanguageError, "");
  EXPECT_EQ(s.LanguageCode, "zh_CN");
  EXPECT_EQ(Slurp(ini), "[frmQuorvelMain]\nlanguage=zh_CN\n");

  // Alone it is no command; the stored language is used.
  s = PrepareStartup(TCommandLine({"-setlanguage"}), env);
  EXPECT_FALSE(s.EndAfterSetLanguage);
  EXPECT_EQ(s.LanguageCode, "zh_CN");
  // The environment's de_CH yields de, for which a locale folder exists.
  EXPECT_EQ(s.DefaultLanguageCode, "de");
  EXPECT_TRUE(s.RunAsAdminChecked);  // not portable: on by default
  EXPECT_FALSE(s.Headless);
  EXPECT_TRUE(s.AlwaysRunAsAdmin);

  // A headless run asks for raised rights only to dump; a portable one defaults to off.
  Put(tmp / "bin/Quorvel3.ini", "\xEF\xBB\xBF[frmQuorvelMain]\nUseQuorvelClassicTheme=1\n");
  // The file beside the program now wins. Its mark is removed, its classic-theme flag is read, and
  // the language falls back to the locale default. An export run is headless without asking for
  // raised rights, while an MFT dump asks for them.
  s = PrepareStartup(TCommandLine({"/some/folder", "--export=x.csv"}), env);
  EXPECT_TRUE(s.Portable);
  EXPECT_EQ(s.ConfigFilePath, tmp / "bin/Quorvel3.ini");
  EXPECT_EQ(Slurp(tmp / "bin/Quorvel3.ini"), "[frmQuorvelMain]\nUseQuorvelClassicTheme=1\n");  // mark gone
  EXPECT_TRUE(s.ClassicTheme);
  EXPECT_FALSE(s.RunAsAdminChecked);
  EXPECT_EQ(s.LanguageCode, "de");
  EXPECT_TRUE(s.Headless);
  EXPECT_FALSE(s.AlwaysRunAsAdmin);
  s = PrepareStartup(TCommandLine({"/dev/sdb1", "--dumpmftfile=a.mft"}), env);
  EXPECT_TRUE(s.Headless && s.AlwaysRunAsAdmin);

  // -uninstall: nothing after reading the options happens, not even the BOM removal.
  Put(tmp / "bin/Quorvel3.ini", "\xEF\xBB\xBF[x]\n");
  // Uninstall returns right after reading the options, so even the mark stays.
  s = PrepareStartup(TCommandLine({"-uninstall"}), env);
  EXPECT_TRUE(s.Uninstall);
  EXPECT_EQ(Slurp(tmp / "bin/Quorvel3.ini"), "\xEF\xBB\xBF[x]\n");
}
