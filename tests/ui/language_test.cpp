// The window's languages: every built-in text has its English translation, the locale
// picks the language, and switching language changes every caption, also the toolkit's.
#include <QDialogButtonBox>
#include <QMenuBar>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/mo_catalogue.h"
#include "base/translate.h"
#include "window_fixture.h"

namespace {

const std::string kLocale = QV_BINARY_DIR "/src/locale";

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A Chinese literal in the program is a built-in text (log lines aside, which are not
// translated): the English catalogue must know it, or an English user meets Chinese.
TEST(Catalogues, EveryBuiltInTextOfTheProgramHasAnEnglishTranslation) {
  const TMoCatalogue english = TMoCatalogue::FromFile(TranslationFile(kLocale, "en"));
  const std::regex literal(R"(u"((?:[^"\\]|\\.)*)\")");
  const std::regex chinese("[\xE4-\xE9][\x80-\xBF][\x80-\xBF]");
  int seen = 0;
  std::string missing;
  for (const auto& e : std::filesystem::recursive_directory_iterator(QV_SOURCE_DIR "/src")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::istringstream lines(ReadText(e.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("LogLine") != std::string::npos || line.find("//") == line.find_first_not_of(' ')) continue;
      for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
        std::string text = (*m)[1];
        if (!std::regex_search(text, chinese)) continue;
        text = std::regex_replace(text, std::regex(R"(\\")"), "\"");
        ++seen;
        if (!english.Find(text)) missing += e.path().filename().string() + ": \"" + text + "\"\n";
      }
    }
  }
  EXPECT_GT(seen, 100);
  EXPECT_EQ(missing, "");
}

TEST(Catalogues, TheLocaleChoosesTheLanguageAndSwitchingChangesEveryCaption) {
  TTempFolder t;
  t.Dir("tree");
  t.File("tree/a.txt", 10);
  // The locale decides while the configuration names no language.
  TTempFolder config;
  {
    TWindowFixture w({t / "tree"}, config.Path(), "zh_CN");
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_EQ(w.Find<QPushButton>("btnScan")->text(), QStringLiteral("扫描"));
    EXPECT_EQ(w.Act("actScan")->text(), QStringLiteral("扫描"));
  }
  {
    TWindowFixture w({t / "tree"}, config.Path(), "en_US");
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_TRUE(w.Status().startsWith(QStringLiteral("Scan complete"))) << w.Status().toStdString();
    EXPECT_EQ(w.Act("actScan")->text(), QStringLiteral("Scan"));
    EXPECT_EQ(w.Window().menuBar()->actions().first()->text(), QStringLiteral("File"));
    QAbstractItemModel* model = w.Tree()->model();
    EXPECT_EQ(model->headerData(tcFolder, Qt::Horizontal).toString(), QStringLiteral("Folder"));
    EXPECT_EQ(model->headerData(tcFolders, Qt::Horizontal).toString(), QStringLiteral("Folders"));

    // Switching: captions, column titles, the source list and the toolkit's own buttons.
    w.Window().SetLanguage("zh_CN");
    QApplication::processEvents();
    EXPECT_EQ(w.Act("actScan")->text(), QStringLiteral("扫描"));
    EXPECT_EQ(w.Window().menuBar()->actions().first()->text(), QStringLiteral("文件"));
    EXPECT_EQ(model->headerData(tcSize, Qt::Horizontal).toString(), QStringLiteral("大小"));
    EXPECT_NE(w.Find<QComboBox>("cbDrive")->findText(QStringLiteral("<选择文件夹...>")), -1);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvel"), QStringLiteral("x"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  }
  // The choice is kept for the next start, whatever the locale says.
  {
    TWindowFixture w({t / "tree"}, config.Path(), "en_US");
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_EQ(w.Act("actScan")->text(), QStringLiteral("扫描"));
  }
}
