// The Tweaks dialog as a user meets it: OK waits for a change, numbers are brought into
// range as they are typed, and every option is stored and shown at once.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <filesystem>
#include <fstream>

#include "app/config_location.h"
#include "app/ini_file.h"
#include "window_fixture.h"
#include "support/read_all.h"

namespace {

QDialog* OpenTweaks(TWindowFixture& w) {
  w.Window().activateWindow();
  QApplication::setActiveWindow(&w.Window());
  w.Act("actTweaks")->trigger();
  QDialog* dialog = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = w.Window().findChild<QDialog*>("frmTweaks")) && dialog->isVisible(); }, 5000));
  if (dialog) {
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
  }
  return dialog;
}

void Type(QSpinBox* box, const char* text) {
  box->setFocus();
  // The editor inside: lineEdit() is not public on this Qt.
  QLineEdit* edit = box->findChild<QLineEdit*>();
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromLatin1(text));
}

}  // namespace

TEST(TweaksJourney, OkWaitsForAChangeNumbersComeIntoRangeAndEveryOptionIsStoredAndShownAtOnce) {
  TTempFolder t;
  t.Dir("tree");
  t.Dir("tree/media");
  t.File("tree/big.bin", 1536);
  for (int i = 1; i <= 5; ++i) t.File("tree/media/p" + std::to_string(i) + ".jpg", 2000);
  TTempFolder config;
  TWindowFixture w({t / "tree"}, config.Path(), "en_US");
  ASSERT_TRUE(w.WaitForScan());
  const std::string file = config / kConfigFileName;
  w.Window().SaveSettingsNow();
  const QModelIndex big = w.Row({"big.bin"});
  const QPersistentModelIndex kept(big);
  const QString sizeBefore = w.Cell(big, tcSize);
  EXPECT_EQ(sizeBefore, QStringLiteral("1.5 KB"));
  w.Tree()->expand(w.Row({"media"}));

  // Untouched, OK cannot be pressed; Cancel leaves the file as it was.
  const std::string stored = ReadAll(file);
  QDialog* dialog = OpenTweaks(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tweaks"));
  auto* ok = dialog->findChild<QPushButton*>("btnOK");
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("cbEnableDoubleClickOpen")->isChecked());
  EXPECT_EQ(dialog->findChild<QCheckBox*>("cbAltRowColors")->text(), QStringLiteral("Alternate row colors"));
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(ReadAll(file), stored);

  dialog = OpenTweaks(w);
  ASSERT_NE(dialog, nullptr);
  ok = dialog->findChild<QPushButton*>("btnOK");
  auto* decimals = dialog->findChild<QSpinBox*>("edDecimalPlaces");
  auto* group = dialog->findChild<QSpinBox*>("edFileNodeMinGroupSize");
  Type(decimals, "7");
  EXPECT_EQ(decimals->text(), QStringLiteral("4"));
  EXPECT_EQ(decimals->value(), 4);
  EXPECT_TRUE(ok->isEnabled());
  Type(group, "-5");
  EXPECT_EQ(group->text(), QStringLiteral("0"));
  EXPECT_EQ(group->value(), 0);
  for (const char* name : {"cbShowHorizontalLines", "cbAltRowColors", "cbGradientEnabled", "cbEnableDragDrop",
                           "cbQuorvelClassicTheme", "cbScanMFTifPossible"})
    dialog->findChild<QCheckBox*>(name)->click();
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  QApplication::processEvents();

  // Stored, each as a number.
  {
    const TIniFile ini(file);
    const std::pair<const char*, const char*> keys[] = {
        {"enabledragdrop", "0"},          {"enabledoubleclickopen", "1"}, {"MonitorFileSystemForChanges", "1"},
        {"ShowMaxModifiedDate", "1"},     {"UseQuorvelClassicTheme", "1"}, {"showhorizontallines", "1"},
        {"altrowcolors", "1"},            {"gradientenabled", "0"},        {"decimalplaces", "4"},
        {"FullScanNTFSIfPossible", "1"}, {"FileNodeMinGroupSize", "0"}};
    for (const auto& [key, value] : keys) EXPECT_EQ(ini.ReadString("frmQuorvelMain", key, "?"), value) << key;
  }
  // Shown at once: the sizes with four decimals in the same rows, not a rebuilt tree;
  // the classic style; no dragging.
  EXPECT_TRUE(kept.isValid());
  EXPECT_EQ(w.Cell(kept, tcSize), QStringLiteral("1.5000 KB"));
  EXPECT_TRUE(w.Tree()->isExpanded(w.Row({"media"})));
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
  EXPECT_FALSE(w.Tree()->dragEnabled());
  EXPECT_FALSE(w.Find<QTreeView>("vstFiles")->dragEnabled());
  // The group size counts from the next tree: five pictures are a group until then.
  auto groups = [&] {
    int n = 0;
    for (const QString& name : w.ChildNames(w.Row({"media"}))) n += name.startsWith(u'[');
    return n;
  };
  EXPECT_EQ(groups(), 1);
  // Back to the window, as after closing the dialog by hand.
  QApplication::setActiveWindow(&w.Window());
  w.Tree()->setFocus();
  w.Key(Qt::Key_F5);
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_EQ(groups(), 0);
}

TEST(TweaksJourney, StoredOptionsAreWhatTheDialogShowsAtTheNextStart) {
  TTempFolder config;
  std::ofstream(config / kConfigFileName) << "[frmQuorvelMain]\nlanguage=en\ndecimalplaces=7\nFileNodeMinGroupSize=-3\n"
                                             "enabledoubleclickopen=0\ngradientenabled=2\nshowhorizontallines=5\n";
  TWindowFixture w({}, config.Path());
  QDialog* dialog = OpenTweaks(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QSpinBox*>("edDecimalPlaces")->value(), 1);
  EXPECT_EQ(dialog->findChild<QSpinBox*>("edFileNodeMinGroupSize")->value(), 0);
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("cbEnableDoubleClickOpen")->isChecked());
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("cbGradientEnabled")->isChecked());
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("cbShowHorizontalLines")->isChecked());
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("cbMonitorFileSystemForchanges")->isChecked());
  EXPECT_FALSE(dialog->findChild<QPushButton*>("btnOK")->isEnabled());
  QTest::keyClick(dialog, Qt::Key_Escape);
}
