// Administrator overrides as the window shows them: locked options are disabled for a
// user who cannot write the override file, and an administrator's changes go back into
// the file with its comments kept.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QTest>
#include <fstream>

#include "app/startup.h"
#include "platform/read_only_file.h"
#include "support/startup_folders.h"
#include "support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/qt_treemap_text.h"

namespace {

// Gives the override file's whole text, so it can be compared byte for byte after the window may
// have rewritten it.
std::string Slurp(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

}  // namespace

TEST(OverridesJourney, LockedOptionsDisabledForOthersAndWrittenBackByAnAdministrator) {
  // Qt reads QT_QPA_PLATFORM only when the application object is created, so it is set before
  // EnsureGuiApplication.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureGuiApplication();
  TTempFolder tmp;
  tmp.Dir("etc");
  tmp.Dir("bin");
  const std::string overrides = tmp / "etc/ConfigOverride.ini";
  // Keys marked with '!' are the ones the assertions below expect to be locked. The last key is a
  // plain override. The leading comment line must survive any rewrite.
  const std::string text =
      "; set by the lab's administrator\n"
      "[frmQuorvelMain]\n"
      "!actRunAsAdmin_Checked=FALSE\n"
      "!actAutoScan_Checked=FALSE\n"
      "!actCheckForUpdates_Checked=FALSE\n"
      "!showtreemap=TRUE\n"
      "!decimalplaces=2\n"
      "!enabledragdrop=0\n"
      "actShowAllocatedSize_Checked=TRUE\n";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before PrepareStartup reads it.
  std::ofstream(overrides) << text;
  const TCommandLine cl(std::vector<std::string>{});
  TStartupEnvironment env = TStartupEnvironment::OfProcess(cl);
  PlaceConfigFoldersIn(env, tmp);
  env.LocaleFolder = QV_BINARY_DIR "/src/locale";
  env.OverrideFile = overrides;

  // The other user goes first and must leave the file untouched. If the administrator went first,
  // the file would already say FALSE for allocated size, and the later EXPECT_TRUE on that action
  // would fail.
  for (const bool administrator : {false, true}) {
    SCOPED_TRACE(administrator ? "administrator" : "other user");
    TStartup startup = PrepareStartup(cl, env);
    ASSERT_FALSE(startup.Portable);
    // This is set after PrepareStartup and before the window is built, because the enabled states
    // are checked straight after construction.
    startup.Overrides.Administrator = administrator;
    TfrmQuorvelMain window(startup, cl);
    window.show();
    auto act = [&](const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); };
    EXPECT_FALSE(act("actRunAsAdmin")->isChecked());
    EXPECT_EQ(act("actRunAsAdmin")->isEnabled(), administrator);
    EXPECT_EQ(act("actAutoScan")->isEnabled(), administrator);
    // Locked off, the update check cannot be asked for either.
    EXPECT_FALSE(act("actCheckForUpdates")->isChecked());
    EXPECT_EQ(act("actCheckForUpdates")->isEnabled(), administrator);
    EXPECT_EQ(act("actCheckForUpdatesNow")->isEnabled(), administrator);
    EXPECT_TRUE(act("actShowTreemap")->isChecked());
    EXPECT_EQ(act("actShowTreemap")->isEnabled(), administrator);
    // The Tweaks dialog: the locked options are disabled, the others not.
    act("actTweaks")->trigger();
    QDialog* tweaks = nullptr;
    // The dialog may appear only after events run. qWaitFor processes events while polling for up
    // to 5000 ms, and the assignment in the lambda keeps the dialog it found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tweaks = window.findChild<QDialog*>("frmTweaks")) && tweaks->isVisible(); }, 5000));
    auto control = [&](const char* name) { return tweaks->findChild<QWidget*>(QString::fromLatin1(name)); };
    EXPECT_EQ(control("edDecimalPlaces")->isEnabled(), administrator);
    EXPECT_EQ(control("cbEnableDragDrop")->isEnabled(), administrator);
    // control returns a plain QWidget, so the check state is read through its "checked" property.
    // The locked value 0 must show as unchecked.
    EXPECT_FALSE(control("cbEnableDragDrop")->property("checked").toBool());
    EXPECT_TRUE(control("cbEnableDoubleClickOpen")->isEnabled());
    EXPECT_TRUE(control("cbAltRowColors")->isEnabled());
    // Rejecting closes the dialog without applying anything, so the Tweaks dialog cannot touch the
    // override file.
    tweaks->reject();
    // A plain override is applied but stays the user's to change.
    QAction* allocated = act("actShowAllocatedSize");
    EXPECT_TRUE(allocated->isChecked());
    ASSERT_TRUE(allocated->isEnabled());
    allocated->trigger();
    EXPECT_FALSE(allocated->isChecked());
    if (administrator) {
      std::string expected = text;
      // "Size_Checked=TRUE" is 17 characters. Only that span changes to FALSE; every other byte,
      // including the comment line, must match.
      expected.replace(expected.find("Size_Checked=TRUE"), 17, "Size_Checked=FALSE");
      EXPECT_EQ(Slurp(overrides), expected);
    } else {
      // A non-administrator's toggle changes only their own setting and leaves the override file
      // as written.
      EXPECT_EQ(Slurp(overrides), text);
    }
  }
}
