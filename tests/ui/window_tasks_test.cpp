// Journeys through the window's long work besides the scan: Export to CSV file and Dump
// MFT File, each with its dialogs, questions, progress and messages.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QSpinBox>
#include <QTimer>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/read_all.h"
#include "support/ntfs_images.h"
#include "support/test_requirements.h"
#include "window_fixture.h"
#include "support/read_all.h"

namespace {

// Two folders and a few files, enough for a file group in "many".
struct TExportTree {
  TTempFolder tmp;
  std::string root = tmp / "data";
  TExportTree() {
    tmp.Dir("data");
    tmp.Dir("data/many");
    tmp.Dir("data/one");
    for (int i = 1; i <= 6; ++i) tmp.File("data/many/f" + std::to_string(i) + ".bin", 1000u * static_cast<unsigned>(i));
    tmp.File("data/one/only.txt", 70000);
    tmp.File("data/top.md", 10);
  }
};

// Runs `act` on the next modal dialog of type T as soon as it shows (the window opens
// its dialogs with exec, so the test answers from the event loop).
template <class T>
void OnNextDialog(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(d);
    }
  });
  timer->start();
}

void AnswerQuestion(QMessageBox::StandardButton answer, QString* text = nullptr) {
  OnNextDialog<QMessageBox>([answer, text](QMessageBox* box) {
    if (text) *text = box->text();
    box->button(answer)->click();
  });
}

template <class T>
T* In(QWidget* dialog, const char* name) {
  T* w = dialog->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

bool WaitForStatus(TWindowFixture& w, const QString& text, int ms = 60000) {
  return QTest::qWaitFor([&] { return w.Status().startsWith(text) && !w.Scanning(); }, ms);
}

}  // namespace

TEST(WindowTasks, ExportWritesWhatTheCommandLineWrites) {
  TExportTree t;
  TTempFolder out;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_TRUE(w.Act("actExport")->isEnabled());

  QString proposed;
  bool selectedOnlyEnabled = true;
  OnNextDialog<QDialog>([&](QDialog* d) {
    auto* name = In<QLineEdit>(d, "edFilename");
    proposed = name->text();
    selectedOnlyEnabled = In<QCheckBox>(d, "cbSelectedOnly")->isEnabled();
    EXPECT_TRUE(In<QRadioButton>(d, "rbTreeView")->isChecked());
    EXPECT_FALSE(In<QRadioButton>(d, "rbFileView")->isEnabled());
    In<QCheckBox>(d, "cbExportMFTNo")->setChecked(true);
    // The free space moves while other tests write.
    In<QCheckBox>(d, "cbExportDriveSize")->setChecked(false);
    name->setText(QString::fromStdString(out / "window.csv"));
    In<QPushButton>(d, "btnOK")->click();
  });
  w.Key(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_TRUE(WaitForStatus(w, Tr(u"导出完成.")));
  // The name proposed: Quorvel_ and the time, in the Documents folder.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/Quorvel_\\d{14}\\.csv$")).match(proposed).hasMatch())
      << proposed.toStdString();
  EXPECT_FALSE(selectedOnlyEnabled);  // nothing selected
  ASSERT_EQ(w.Messages().size(), 1u);
  EXPECT_EQ(w.Messages().front()->informativeText(), Tr(u"导出完成."));
  w.CloseMessages();

  // The command line's export of the same folder with the same options, byte for byte.
  const std::string line = out / "line.csv";
  const std::string command = std::string(QV_QUORVEL) + " --configfolder=" + w.ConfigFolder().Path() +
                              " --export=" + line + " --exportmftrecno=1 --exportdrivecapacity=0 --sortby=2 " + t.root;
  ASSERT_EQ(std::system(command.c_str()), 0);
  // A folder walk numbers entries in the order its threads finish folders, so two scans
  // of the same tree may number siblings' contents differently: everything but the two
  // number columns is compared byte for byte, the numbers only for being there.
  auto withoutNumbers = [](const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string row = text.substr(start, end - start);
      for (int column = 0; column < 2; ++column) {
        const size_t comma = row.rfind(',');
        EXPECT_NE(comma, std::string::npos) << row;
        if (comma != std::string::npos) row.erase(comma);
      }
      kept += row + "\n";
      start = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(withoutNumbers(ReadAll(out / "window.csv")), withoutNumbers(ReadAll(line)));

  // The boxes were kept for the next time.
  OnNextDialog<QDialog>([&](QDialog* d) {
    EXPECT_TRUE(In<QCheckBox>(d, "cbExportMFTNo")->isChecked());
    In<QPushButton>(d, "btnCancel")->click();
  });
  w.Act("actExport")->trigger();
  EXPECT_FALSE(w.Scanning());
}

TEST(WindowTasks, ExportOfTheSelectionAsksBeforeReplacingAndRefusesNoRows) {
  TExportTree t;
  TTempFolder out;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  w.Tree()->expand(w.Row({}));
  const QModelIndex one = w.Row({QStringLiteral("one")});
  ASSERT_TRUE(one.isValid());
  w.Select(one);

  const std::string name = out / "sel.tsv";
  std::ofstream(name) << "old";
  QString selectionText, question;
  bool refusedWithBothOff = false;
  OnNextDialog<QDialog>([&](QDialog* d) {
    selectionText = In<QLabel>(d, "lblSelection")->text();
    EXPECT_TRUE(In<QCheckBox>(d, "cbSelectedOnly")->isChecked());
    In<QLineEdit>(d, "edFilename")->setText(QString::fromStdString(name));
    In<QCheckBox>(d, "cbExportFiles")->setChecked(false);
    In<QCheckBox>(d, "cbExportFolders")->setChecked(false);
    // Both row kinds off: a warning, and the dialog stays.
    OnNextDialog<QMessageBox>([&, d](QMessageBox* box) {
      refusedWithBothOff = box->text().contains(Tr(u"导出文件夹")) && d->isVisible();
      box->button(QMessageBox::Ok)->click();
      In<QCheckBox>(d, "cbExportFiles")->setChecked(true);
      AnswerQuestion(QMessageBox::No, &question);
      In<QPushButton>(d, "btnOK")->click();
    });
    In<QPushButton>(d, "btnOK")->click();
  });
  w.Act("actExport")->trigger();
  EXPECT_TRUE(refusedWithBothOff);
  EXPECT_EQ(question, Tr(u"文件已存在 - 覆盖?"));
  EXPECT_TRUE(selectionText.endsWith(QStringLiteral("/data/one"))) << selectionText.toStdString();
  EXPECT_EQ(ReadAll(name), "old");  // No: nothing written

  OnNextDialog<QDialog>([&](QDialog* d) {
    In<QLineEdit>(d, "edFilename")->setText(QString::fromStdString(name));
    AnswerQuestion(QMessageBox::Yes);
    In<QPushButton>(d, "btnOK")->click();
  });
  w.Act("actExport")->trigger();
  ASSERT_TRUE(WaitForStatus(w, Tr(u"导出完成.")));
  w.CloseMessages();
  const std::string text = ReadAll(name);
  // The header and the one file below the selected folder, tab-separated; no folder rows.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("/data/one/only.txt\"\t70000\t"), std::string::npos) << text;
}

TEST(WindowTasks, DumpMftFileWantsAnNtfsDriveAndWritesItsTable) {
  TExportTree t;
  TTempFolder out;
  {
    TWindowFixture w({t.root});
    ASSERT_TRUE(w.WaitForScan());
    w.Act("DumpMFTFile1")->trigger();
    ASSERT_EQ(w.Messages().size(), 1u);
    EXPECT_EQ(w.Messages().front()->informativeText(), Tr(u"请选择 NTFS 格式化的驱动器."));
  }

  if (::geteuid() != 0 || !ntfs_images::HaveTool("ntfs-3g")) SKIP_OR_FAIL_IN_CI("needs root and ntfs-3g");
  const std::string image = ntfs_images::Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  // On a disk, not in memory: file systems held in memory are no drives.
  std::string point = QV_BINARY_DIR "/window-dump-XXXXXX";
  ASSERT_NE(::mkdtemp(point.data()), nullptr);
  if (TTempFolder::Run({"ntfs-3g", "-o", "ro", image, point}) != 0) SKIP_OR_FAIL_IN_CI("cannot mount here");
  struct Unmount {
    std::string at;
    ~Unmount() {
      ::umount2(at.c_str(), MNT_DETACH);
      ::rmdir(at.c_str());
    }
  } unmount{point};

  TWindowFixture w({point});
  ASSERT_TRUE(w.WaitForScan());
  auto* drive = w.Find<QComboBox>("cbDrive");
  ASSERT_TRUE(drive->currentText().contains(QString::fromStdString(point))) << drive->currentText().toStdString();
  const std::string dump = out / "features.mft";
  w.Act("DumpMFTFile1")->trigger();
  QFileDialog* save = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (save = w.Window().findChild<QFileDialog*>("dlgSaveMft")) != nullptr; }, 5000));
  save->selectFile(QString::fromStdString(dump));
  QMetaObject::invokeMethod(save, "accept");  // as the Save button does
  ASSERT_TRUE(WaitForStatus(w, Tr(u"MFT 数据转储完成.")));
  ASSERT_EQ(w.Messages().size(), 1u);
  EXPECT_EQ(w.Messages().front()->informativeText(),
            Tr(u"MFT 数据转储到文件") + QLatin1Char(' ') + QString::fromStdString(dump));
  w.CloseMessages();
  const std::string table = ReadAll(dump);
  ASSERT_GT(table.size(), 16u * 1024);
  EXPECT_EQ(table.substr(0, 4), "FILE");  // the first record of the table
  EXPECT_NE(table.find("VOLDATA2"), std::string::npos);  // and the volume's geometry after it
}

TEST(WindowTasks, ExportOfTheFileViewWritesItsRowsOrItsSelection) {
  TExportTree t;
  TTempFolder out;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  auto* files = w.Find<QTreeView>("vstFiles");
  QSignalSpy resets(files->model(), &QAbstractItemModel::modelReset);
  w.Find<QTabWidget>("pcMain")->setCurrentWidget(w.Find<QWidget>("tsFiles"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return resets.count() >= 2 && files->model()->rowCount() == 8 && w.Find<QPushButton>("btnScan")->isEnabled(); },
      30000));

  auto exportTo = [&](const std::string& name, bool expectSelected) {
    OnNextDialog<QDialog>([&, name, expectSelected](QDialog* d) {
      EXPECT_TRUE(In<QRadioButton>(d, "rbFileView")->isChecked());
      EXPECT_EQ(In<QCheckBox>(d, "cbSelectedOnly")->isChecked(), expectSelected);
      In<QCheckBox>(d, "cbExportDriveSize")->setChecked(false);
      In<QLineEdit>(d, "edFilename")->setText(QString::fromStdString(name));
      In<QPushButton>(d, "btnOK")->click();
    });
    w.Act("actExport")->trigger();
    EXPECT_TRUE(WaitForStatus(w, Tr(u"导出完成.")));
    w.CloseMessages();
    return ReadAll(name);
  };

  // The whole list, in its order (largest first): the header and the eight files.
  const std::string all = exportTo(out / "all.csv", false);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 9) << all;
  EXPECT_LT(all.find("/data/one/only.txt\""), all.find("/data/many/f6.bin\""));

  // Two selected rows: exactly two rows.
  files->setFocus();
  files->selectionModel()->select(files->model()->index(1, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  files->selectionModel()->select(files->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const std::string two = exportTo(out / "two.csv", true);
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 3) << two;
}
