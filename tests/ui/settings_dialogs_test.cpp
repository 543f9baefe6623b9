// Journeys through the window's settings dialogs: Select Multiple with its folder picker
// and custom folders, and the Language dialog. Driven through actions, keys and the
// widgets a user sees.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMenuBar>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/config_location.h"
#include "app/ini_file.h"
#include "select_multiple_fixture.h"
#include "support/fake_devices.h"
#include "window_fixture.h"

namespace {

// Three folders with files of known sizes: a (3 files), a/inner (1 file), b (2 files).
struct TThreeFolders {
  TTempFolder tmp;
  TThreeFolders() {
    tmp.Dir("a");
    tmp.Dir("a/inner");
    tmp.Dir("b");
    tmp.File("a/1.bin", 1000);
    tmp.File("a/2.bin", 2000);
    tmp.File("a/inner/3.bin", 3000);
    tmp.File("b/4.bin", 4000);
    tmp.File("b/5.bin", 5000);
  }
  QString Q(const std::string& rel) const { return QString::fromStdString(tmp / rel); }
};

std::string ConfigFile(TWindowFixture& w) { return w.ConfigFolder().Path() + "/" + kConfigFileName; }

std::vector<QString> TopLevelNames(TWindowFixture& w) {
  std::vector<QString> names = w.ChildNames(QModelIndex());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(SelectMultipleJourney, CheckedFoldersAreScannedTogetherOverlapsAreRefusedAndF5Repeats) {
  TThreeFolders t;
  TWindowFixture w({});
  TSelectMultiple sm{w};
  sm.Open(true);
  EXPECT_EQ(sm.Dialog()->windowTitle(), Tr(u"选择多个"));
  // The machine's drives are offered, never the entries that ask for something.
  EXPECT_GT(sm.List()->count(), 0);
  for (int i = 0; i < sm.List()->count(); ++i) EXPECT_FALSE(sm.List()->item(i)->text().startsWith(u'<'));

  for (const char* rel : {"a", "a/inner", "b"}) sm.AddFolder(t.Q(rel));
  EXPECT_FALSE(sm.IsChecked(t.Q("a")));
  for (const char* rel : {"a", "a/inner", "b"}) sm.Click(t.Q(rel));
  EXPECT_TRUE(sm.IsChecked(t.Q("a/inner")));

  // a/inner lies in a: refused, the inner one named first and chosen; nothing stored.
  sm.Ok();
  ASSERT_EQ(w.Messages().size(), 1u);
  const QString refusal = w.Messages()[0]->informativeText();
  EXPECT_EQ(refusal, QLatin1Char('"') + t.Q("a/inner") + QStringLiteral("\"\n") + Tr(u"包含在") + QStringLiteral("\n\"") +
                         t.Q("a") + QStringLiteral("\"\n\n") + Tr(u"不能同时选择它们."));
  EXPECT_EQ(w.Messages()[0]->windowTitle(), QStringLiteral("Quorvel"));
  EXPECT_EQ(w.Messages()[0]->icon(), QMessageBox::Warning);
  EXPECT_TRUE(sm.Dialog()->isVisible());
  EXPECT_EQ(sm.List()->currentItem()->text(), t.Q("a/inner"));
  EXPECT_FALSE(TIniFile(ConfigFile(w)).SectionExists("CustomFolders"));
  w.Messages()[0]->button(QMessageBox::Ok)->click();
  QApplication::processEvents();
  sm.Activate(sm.Dialog());

  sm.Click(t.Q("a/inner"));
  sm.Ok();
  EXPECT_TRUE(w.Messages().empty());
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_FALSE(sm.Dialog()->isVisible());
  // One request, two sources, in list order; the label says what was scanned.
  EXPECT_EQ(TopLevelNames(w), (std::vector<QString>{t.Q("a"), t.Q("b")}));
  EXPECT_EQ(w.Find<QLabel>("lblDrive")->text(), QLatin1Char('<') + Tr(u"多个") + QLatin1Char('>'));
  // The custom folders are stored, in list order, and the source list offers them.
  {
    TIniFile ini(ConfigFile(w));
    EXPECT_EQ(ini.ReadString("CustomFolders", "NumCustomFolders", ""), "3");
    EXPECT_EQ(ini.ReadString("CustomFolders", "CustomFolder2", ""), t.tmp / "a/inner");
  }
  QComboBox* sources = w.Find<QComboBox>("cbDrive");
  for (const char* rel : {"a", "a/inner", "b"}) EXPECT_NE(sources->findText(t.Q(rel)), -1) << rel;
  EXPECT_EQ(sources->currentText(), QStringLiteral("<") + Tr(u"选择多个") + QStringLiteral("...>"));

  // Scan again (F5's action) covers the same two, without asking.
  t.tmp.File("b/6.bin", 6000);
  w.Act("actScan")->trigger();
  EXPECT_TRUE(w.Scanning());
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_FALSE(sm.Dialog()->isVisible());
  EXPECT_EQ(TopLevelNames(w), (std::vector<QString>{t.Q("a"), t.Q("b")}));
  EXPECT_EQ(w.ChildNames(w.Tree()->model()->index(1, 0)).size() + w.ChildNames(w.Tree()->model()->index(0, 0)).size(), 6u);

  // Shown again: the check marks are kept; Ctrl+D and Ctrl+A uncheck and check all.
  sm.Open();
  EXPECT_TRUE(sm.IsChecked(t.Q("a")));
  EXPECT_FALSE(sm.IsChecked(t.Q("a/inner")));
  EXPECT_TRUE(sm.IsChecked(t.Q("b")));
  QTest::keyClick(sm.List(), Qt::Key_D, Qt::ControlModifier);
  for (int i = 0; i < sm.List()->count(); ++i) EXPECT_NE(sm.List()->item(i)->data(Qt::CheckStateRole).toInt(), Qt::Checked);
  QTest::keyClick(sm.List(), Qt::Key_A, Qt::ControlModifier);
  for (int i = 0; i < sm.List()->count(); ++i) EXPECT_EQ(sm.List()->item(i)->data(Qt::CheckStateRole).toInt(), Qt::Checked);
  // The space bar toggles the current entry.
  sm.List()->setCurrentItem(sm.Entry(t.Q("b")));
  QTest::keyClick(sm.List(), Qt::Key_Space);
  EXPECT_FALSE(sm.IsChecked(t.Q("b")));
  sm.Cancel();
  EXPECT_FALSE(sm.Dialog()->isVisible());
}

TEST(SelectMultipleJourney, AdditionsAndRemovalsCountOnlyAfterOkAndOnlyCustomFoldersCanBeRemoved) {
  TThreeFolders t;
  TTempFolder config;
  {
    std::ofstream(config / kConfigFileName) << "[CustomFolders]\nNumCustomFolders=1\nCustomFolder1=" << (t.tmp / "a")
                                            << "\n";
  }
  TWindowFixture w({}, config.Path());
  TSelectMultiple sm{w};
  sm.Open();
  const int drives = sm.List()->count() - 1;
  ASSERT_NE(sm.Entry(t.Q("a")), nullptr);

  // A drive stays when asked to go.
  sm.List()->setCurrentRow(0);
  QTest::mouseClick(w.Find<QPushButton>("btnRemoveFolder"), Qt::LeftButton);
  EXPECT_EQ(sm.List()->count(), drives + 1);

  // Added and removed, then cancelled: the next showing has the stored list again.
  sm.AddFolder(t.Q("b"));
  sm.List()->setCurrentItem(sm.Entry(t.Q("a")));
  QTest::mouseClick(w.Find<QPushButton>("btnRemoveFolder"), Qt::LeftButton);
  EXPECT_EQ(sm.Entry(t.Q("a")), nullptr);
  sm.Cancel();
  sm.Open();
  EXPECT_NE(sm.Entry(t.Q("a")), nullptr);
  EXPECT_EQ(sm.Entry(t.Q("b")), nullptr);

  // Removed and confirmed with nothing checked: stored, and nothing is scanned.
  sm.List()->setCurrentItem(sm.Entry(t.Q("a")));
  QTest::mouseClick(w.Find<QPushButton>("btnRemoveFolder"), Qt::LeftButton);
  sm.Ok();
  EXPECT_FALSE(sm.Dialog()->isVisible());
  EXPECT_FALSE(w.Scanning());
  EXPECT_EQ(TIniFile(config / kConfigFileName).ReadString("CustomFolders", "NumCustomFolders", ""), "0");
  EXPECT_EQ(w.Find<QComboBox>("cbDrive")->findText(t.Q("a")), -1);
}

TEST(SelectMultipleJourney, AConfigurationThatCannotBeWrittenIsReportedAndTheScanStillRuns) {
  TThreeFolders t;
  TTempFolder room;
  room.Dir("config");
  TWindowFixture w({}, room / "config");
  TSelectMultiple sm{w};
  sm.Open();
  sm.AddFolder(t.Q("b"));
  sm.Click(t.Q("b"));
  // The configuration's folder is gone and a file stands in its place.
  std::filesystem::rename(room / "config", room / "moved");
  room.File("config", 1);
  sm.Ok();
  ASSERT_EQ(w.Messages().size(), 1u);
  EXPECT_EQ(w.Messages()[0]->icon(), QMessageBox::Critical);
  EXPECT_TRUE(w.Messages()[0]->informativeText().startsWith(Tr(u"无法保存配置文件")));
  w.CloseMessages();
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_EQ(TopLevelNames(w), (std::vector<QString>{t.Q("b")}));
  // This session still offers the folder.
  EXPECT_NE(w.Find<QComboBox>("cbDrive")->findText(t.Q("b")), -1);
}

TEST(LanguageJourney, TheDialogOffersEachCatalogueAndSwitchesTextsAtOnceAndForTheNextStart) {
  TTempFolder config;
  {
    TWindowFixture w({}, config.Path(), "en_US");
    EXPECT_EQ(w.Act("actLanguage")->text(), QStringLiteral("Language... (en English)"));
    w.Act("actLanguage")->trigger();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = w.Window().findChild<QDialog*>("frmSelectLanguage")) && dialog->isVisible(); }, 5000));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Language"));
    EXPECT_EQ(dialog->findChild<QPushButton*>("btnOK")->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->findChild<QPushButton*>("btnCancel")->text(), QStringLiteral("Cancel"));
    auto* box = dialog->findChild<QComboBox*>("cbLanguage");
    QStringList offered;
    for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("English (en)"), QStringLiteral("(zh_CN)")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("English (en)"));

    // Cancel changes nothing.
    QTest::keyClick(box, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(w.Act("actScan")->text(), QStringLiteral("Scan"));

    w.Act("actLanguage")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = w.Window().findChild<QDialog*>("frmSelectLanguage")) && dialog->isVisible(); }, 5000));
    box = dialog->findChild<QComboBox*>("cbLanguage");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("(zh_CN)"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Act("actScan")->text() == QStringLiteral("扫描"); }, 5000));
    EXPECT_EQ(w.Window().menuBar()->actions().first()->text(), QStringLiteral("文件"));
    EXPECT_EQ(w.Act("actLanguage")->text(), QStringLiteral("语言... (zh_CN)"));
    EXPECT_EQ(TIniFile(config / kConfigFileName).ReadString("frmQuorvelMain", "language", ""), "zh_CN");
  }
  TWindowFixture w({}, config.Path(), "en_US");
  EXPECT_EQ(w.Act("actScan")->text(), QStringLiteral("扫描"));
}

// An unchecked box must show on the dark background as well as on the light one.
TEST(SelectMultipleJourney, UncheckedBoxesShowInBothAppearancesAndLanguages) {
  TThreeFolders t;
  for (const char* language : {"en", "zh_CN"})
    for (int theme : {1, 2}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(theme));
      TTempFolder config;
      std::ofstream(config / kConfigFileName) << "[frmQuorvelMain]\nlanguage=" << language << "\nuitheme=" << theme
                                              << "\n[CustomFolders]\nNumCustomFolders=2\nCustomFolder1="
                                              << (t.tmp / "a") << "\nCustomFolder2=" << (t.tmp / "b") << "\n";
      TWindowFixture w({}, config.Path());
      TSelectMultiple sm{w};
      sm.Open();
      sm.Click(t.Q("a"));
      QApplication::processEvents();
      if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        sm.Dialog()->grab().save(QString::fromLocal8Bit(dir) +
                                 QStringLiteral("/select-multiple-%1-%2.png").arg(language, theme == 2 ? "dark" : "light"));
      const QImage list = sm.List()->viewport()->grab().toImage();
      const QColor base = sm.List()->palette().color(QPalette::Base);
      // The box's frame: pixels at the left of the unchecked row that stand out.
      const QRect row = sm.List()->visualItemRect(sm.Entry(t.Q("b")));
      int contrasting = 0;
      for (int x = row.left(); x < row.left() + row.height(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
          if (std::abs(list.pixelColor(x, y).lightness() - base.lightness()) > 60) ++contrasting;
      EXPECT_GT(contrasting, 10);
      EXPECT_EQ(sm.Entry(t.Q("b"))->data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
      sm.Cancel();
    }
}

// A rescan that cannot start (the device it covers is no longer available) is refused
// before anything is let go of: the shown results stay, and still follow the disk.
TEST(SelectMultipleJourney, ARefusedRescanKeepsTheResultsFollowingTheDisk) {
  TThreeFolders t;
  auto fake = std::make_shared<TFakeDeviceBackend>();
  fake->AddDevice("usb:1:2", "Phone");
  fake->Add("usb:1:2", "s1", kDeviceRootObject, "Card", true);
  fake->Add("usb:1:2", "f", "s1", "song.mp3", false, 1024);
  TWindowFixture w({});
  w.Window().UsePortableDevices(fake);
  TSelectMultiple sm{w};
  sm.Open();
  sm.AddFolder(t.Q("b"));
  sm.Click(t.Q("b"));
  sm.Click(QStringLiteral("Phone/Card"));
  sm.Ok();
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_EQ(TopLevelNames(w).size(), 2u);
  w.Act("actDisplayBytes")->trigger();

  w.Window().UsePortableDevices(nullptr);
  w.Act("actScan")->trigger();
  ASSERT_EQ(w.Messages().size(), 1u);
  const QString said = w.Messages()[0]->text() + w.Messages()[0]->informativeText();
  EXPECT_TRUE(said.contains(Tr(u"便携式设备不可用"))) << said.toStdString();
  w.Messages()[0]->button(QMessageBox::Ok)->click();
  EXPECT_FALSE(w.Scanning());
  ASSERT_EQ(TopLevelNames(w).size(), 2u);
  auto folderB = [&] {
    QAbstractItemModel* m = w.Tree()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 0).data().toString() == t.Q("b")) return m->index(r, 0);
    return QModelIndex();
  };
  ASSERT_TRUE(folderB().isValid());
  ASSERT_EQ(Number(w.Cell(folderB(), tcSize)), 9000u);
  ASSERT_EQ(std::remove((t.tmp / "b/4.bin").c_str()), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Number(w.Cell(folderB(), tcSize)) == 5000u; }, 20000));
}
