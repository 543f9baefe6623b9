// The main window as a user meets it, for journey tests: started like the program
// (a command line with a target, a configuration folder of its own) on Qt's offscreen
// platform, and driven only through its actions, keys and visible widgets, found by
// their names.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "app/clparameters.h"
#include "app/config_keys.h"
#include "app/ini_file.h"
#include "app/language_code.h"
#include "app/startup.h"
#include "base/translate.h"
#include "support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/qt_treemap_text.h"
#include "ui/ui_text.h"

class TWindowFixture {
 public:
  // `args` as on the command line, without the program; the configuration goes to a
  // folder of the test's own.
  // `localeName` stands for the user's locale ("zh_CN"); empty: the process's.
  explicit TWindowFixture(std::vector<std::string> args, const std::string& configFolder = {},
                          const std::string& localeName = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureGuiApplication();
    const std::string folder = configFolder.empty() ? FConfig.Path() : configFolder;
    KeepOffTheNetwork(folder + "/Quorvel3.ini");
    args.insert(args.begin(), "--configfolder=" + folder);
    const TCommandLine cl(args);
    TStartupEnvironment env = TStartupEnvironment::OfProcess(cl);
    env.LocaleFolder = QV_BINARY_DIR "/src/locale";
    if (!localeName.empty()) env.LocaleName = localeName;
    FStartup = PrepareStartup(cl, env);
    FWindow = std::make_unique<TfrmQuorvelMain>(FStartup, cl);
    FWindow->show();
    FWindow->activateWindow();
  }
  ~TWindowFixture() {
    CloseMessages();
    FWindow.reset();
    // The catalogue is the process's: the next test starts from the built-in texts.
    UnloadTranslation();
  }

  TfrmQuorvelMain& Window() { return *FWindow; }
  template <class T>
  T* Find(const char* name) {
    T* w = FWindow->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QAction* Act(const char* name) { return Find<QAction>(name); }
  QTreeView* Tree() { return Find<QTreeView>("vst"); }
  QString Status() { return Find<QLabel>("lblStatus")->text(); }
  bool Scanning() { return Find<QPushButton>("btnCancel")->isVisible(); }

  // Waits for the scan that is running or about to start (the start-up routine runs a
  // moment after the window shows) to end; true when it ended in time.
  bool WaitForScan(int ms = 60000) {
    if (!QTest::qWaitFor([&] { return Scanning() || Finished(); }, ms)) return false;
    return QTest::qWaitFor([&] { return !Scanning() && Finished(); }, ms);
  }
  // Waits until changes anywhere in the scanned folders are seen (live changes).
  bool WaitForMonitors(int ms = 20000) {
    return QTest::qWaitFor([&] { return FWindow->MonitorsSettled(); }, ms);
  }
  bool Finished() {
    const QString s = Status();
    return s.startsWith(Tr(u"扫描完成")) || s.startsWith(Tr(u"错误"));
  }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  // The row shown for a path of names below the first top-level row ({} is that row).
  QModelIndex Row(const std::vector<QString>& names) {
    QAbstractItemModel* m = Tree()->model();
    QModelIndex at = m->index(0, 0);
    for (const QString& name : names) {
      QModelIndex found;
      for (int r = 0; r < m->rowCount(at) && !found.isValid(); ++r) {
        const QModelIndex c = m->index(r, 0, at);
        if (c.data().toString() == name) found = c;
      }
      if (!found.isValid()) return {};
      at = found;
    }
    return at;
  }
  QString Cell(const QModelIndex& row, int column) { return row.sibling(row.row(), column).data().toString(); }
  std::vector<QString> ChildNames(const QModelIndex& parent) {
    std::vector<QString> names;
    for (int r = 0; r < Tree()->model()->rowCount(parent); ++r) names.push_back(Tree()->model()->index(r, 0, parent).data().toString());
    return names;
  }
  void Select(const QModelIndex& row) {
    Tree()->setFocus();
    Tree()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  // The message boxes the window shows.
  std::vector<QMessageBox*> Messages() {
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) out.push_back(box);
    return out;
  }
  void CloseMessages() {
    for (QMessageBox* box : Messages()) box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    // Back to the window, as after closing a message box by hand.
    if (FWindow) {
      FWindow->activateWindow();
      QApplication::setActiveWindow(FWindow.get());
    }
  }

  const TTempFolder& ConfigFolder() const { return FConfig; }

  // No window test reaches the network: the update check asks a local port where
  // nothing listens, unless the test chose an address of its own.
  static void KeepOffTheNetwork(const std::string& configFile) {
    TIniFile ini(configFile);
    if (ini.ValueExists(kMainSection, "UpdateCheckAddress")) return;
    ini.WriteString(kMainSection, "UpdateCheckAddress", kDeadUpdateAddress);
    ini.UpdateFile();
  }
  static constexpr const char* kDeadUpdateAddress = "http://127.0.0.1:9/check?product=quorvel";

 private:
  TTempFolder FConfig;
  TStartup FStartup;
  std::unique_ptr<TfrmQuorvelMain> FWindow;
};

// Digits of a displayed number ("1,234" → 1234).
inline uint64_t Number(const QString& text) {
  uint64_t n = 0;
  for (QChar c : text)
    if (c.isDigit()) n = n * 10 + static_cast<uint64_t>(c.digitValue());
  return n;
}
