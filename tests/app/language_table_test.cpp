// The Language dialog's entries: one per catalogue folder, named from the language table.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/language_table.h"
#include "base/translate.h"
#include "support/temp_folder.h"

TEST(LanguageTable, NamesEveryCodeInOrderWithTheRegionsAfterTheirLanguage) {
  const std::vector<std::string>& table = LanguageTable();
  ASSERT_GT(table.size(), 190u);
  EXPECT_EQ(table.front(), "");
  EXPECT_EQ(table[table.size() - 3], "zu Zulu");
  EXPECT_EQ(table[table.size() - 2], "zh_CHS Chinese - Simplified");
  EXPECT_EQ(table.back(), "zh_CHT Chinese - Traditional");
  // The two-letter codes are sorted and unique up to "zu".
  std::string previous;
  for (size_t i = 1; i + 2 < table.size(); ++i) {
    const std::string code = table[i].substr(0, table[i].find(' '));
    const std::string language = code.substr(0, 2);
    if (code.size() == 2) {
      EXPECT_LT(previous, code) << table[i];
      previous = code;
    } else {
      EXPECT_EQ(language, previous) << table[i] << " stands after its language";
    }
  }
}

TEST(LanguageTable, EachFolderIsOfferedByItsNameAndTheCurrentLanguageIsChosen) {
  const std::vector<std::string> folders = {".git", "de", "en", "pt_br", "xx_Test", "zh_CN"};
  const struct {
    const char* current;
    int selected;
  } cases[] = {{"en", 1}, {"EN", 1}, {"pt_BR", 2}, {"pt_br", 2}, {"zh_CN", 4}, {"xx_Test", 3}, {"fr", -1}, {"", -1}};
  for (const auto& c : cases) {
    const TLanguageChoice choice = LanguageChoice(folders, c.current);
    ASSERT_EQ(choice.Entries.size(), 5u);
    EXPECT_EQ(choice.Selected, c.selected) << c.current;
  }
  const TLanguageChoice choice = LanguageChoice(folders, "en");
  const struct {
    const char* text;
    const char* code;
  } entries[] = {{"German (de)", "de"},
                 {"English (en)", "en"},
                 // Found without regard to case, chosen in the table's spelling.
                 {"Brazilian Portuguese (pt_BR)", "pt_BR"},
                 // Unknown to the table: the folder's own name.
                 {"(xx_Test)", "xx_Test"},
                 {"(zh_CN)", "zh_CN"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(choice.Entries[i].Text, entries[i].text);
    EXPECT_EQ(choice.Entries[i].Code(), entries[i].code);
  }
  // Names that end with a blank keep it.
  EXPECT_EQ(LanguageChoice({"pl"}, "").Entries[0].Text, "Polish  (pl)");
}

TEST(LanguageTable, TheFoldersAreTheCatalogueFoldersSubFoldersInNameOrder) {
  TTempFolder t;
  t.Dir("locale");
  for (const char* d : {"zh_CN", "en", "de"}) t.Dir(std::string("locale/") + d);
  t.File("locale/README", 10);
  EXPECT_EQ(LanguageFolders(t / "locale"), (std::vector<std::string>{"de", "en", "zh_CN"}));
  EXPECT_TRUE(LanguageFolders(t / "missing").empty());
}

// The code is kept in the table's spelling (pt_BR) while the folder may be spelt pt_br.
TEST(LanguageTable, ACodeFindsItsCatalogueFolderWhateverTheLetterCase) {
  TTempFolder t;
  for (const char* d : {"locale", "locale/pt_br", "locale/pt_br/LC_MESSAGES"}) t.Dir(d);
  std::filesystem::copy_file(TranslationFile(QV_BINARY_DIR "/src/locale", "en"), TranslationFile(t / "locale", "pt_br"));
  EXPECT_TRUE(LoadTranslation(t / "locale", "pt_BR"));
  EXPECT_EQ(Translate(u"扫描"), u"Scan");
  // Still only a folder below the catalogues.
  EXPECT_FALSE(LoadTranslation(t / "locale", "../locale/pt_br"));
  EXPECT_EQ(Translate(u"扫描"), u"扫描");
  UnloadTranslation();
}

TEST(LanguageTable, TheMenuNamesTheLanguageInUseByCodeAndEnglishName) {
  const struct {
    const char* code;
    const char* shown;
  } cases[] = {{"en", "en English"},
               {"pt_br", "pt_br Brazilian Portuguese"},
               // A name that ends with a blank loses it here.
               {"pl", "pl Polish"},
               {"zh_CN", "zh_CN"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(LanguageCaptionSuffix(c.code), c.shown) << c.code;
}
