// Journeys through the file view and the file-types panel: search, duplicates, sorting
// by the duplicate columns, selecting a type's files, and the clipboard text.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "export/file_row_text.h"
#include "ui/filter_edit.h"

#include "window_fixture.h"

namespace {

// Copies under other names and in other folders: "photo.jpg" three times (one a
// " - copy"), "notes.txt" twice but of different sizes, "data (2).bin" with "data.bin".
struct TCopiesTree {
  TTempFolder tmp;
  std::string root = tmp / "copies";
  TCopiesTree() {
    for (const char* d : {"copies", "copies/a", "copies/b", "copies/b/deep"}) tmp.Dir(d);
    tmp.File("copies/a/photo.jpg", 30000);
    tmp.File("copies/b/photo.jpg", 30000);
    tmp.File("copies/b/deep/photo - Copy.jpg", 30000);
    tmp.File("copies/a/notes.txt", 100);
    tmp.File("copies/b/notes.txt", 101);
    tmp.File("copies/a/data.bin", 70000);
    tmp.File("copies/b/data (2).bin", 70000);
    tmp.File("copies/report.pdf", 5000);
    tmp.File("copies/b/deep/pic.JPG", 123);
  }
};

class TFileViewFixture : public TWindowFixture {
 public:
  using TWindowFixture::TWindowFixture;

  QTreeView* Files() { return Find<QTreeView>("vstFiles"); }
  TFilterEdit* Search() { return Find<TFilterEdit>("edFileSearch"); }
  QString Totals() { return Find<QLabel>("sbFilesTotals")->text(); }

  // Does what `action` does and waits until the list has been emptied and built again.
  template <class F>
  void Rebuilt(F action) {
    QSignalSpy resets(Files()->model(), &QAbstractItemModel::modelReset);
    action();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return resets.count() >= 2 && Find<QPushButton>("btnScan")->isEnabled(); }, 30000));
  }
  // Shows the page; its list is built.
  void ShowFiles() {
    Rebuilt([&] { Find<QTabWidget>("pcMain")->setCurrentWidget(Find<QWidget>("tsFiles")); });
  }
  void Type(const QString& text) {
    Rebuilt([&] {
      Search()->setFocus();
      Search()->lineEdit()->selectAll();
      if (text.isEmpty())
        QTest::keyClick(Search()->lineEdit(), Qt::Key_Delete);
      else
        QTest::keyClicks(Search()->lineEdit(), text);
    });
  }
  // The names of the top-level rows, in order.
  std::vector<QString> Names() {
    std::vector<QString> out;
    QAbstractItemModel* m = Files()->model();
    for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, fcName).data().toString());
    return out;
  }
  QString FileCell(int row, int column) { return Files()->model()->index(row, column).data().toString(); }
  void ClickFilesHeader(int column) {
    QHeaderView* header = Files()->header();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
  }
};

std::vector<QString> Sorted(std::vector<QString> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(FileViewJourney, SearchListsTheLargestFilesOfTheMatchingNamesAndHighlightsNothingElse) {
  TCopiesTree t;
  TFileViewFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  // Without duplicate detection the list is a plain largest-first list of files.
  w.Find<QComboBox>("cbDups")->setCurrentIndex(0);
  w.ShowFiles();
  std::vector<QString> names = w.Names();
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names.front(), QStringLiteral("data.bin"));  // equal allocations: the tree's name order
  EXPECT_TRUE(w.Totals().startsWith(QStringLiteral("(9 ")));
  EXPECT_FALSE(w.Find<QCheckBox>("cbDupsOnly")->isEnabled());
  EXPECT_TRUE(w.Files()->isColumnHidden(fcDupCount));

  // A wildcard term, in any letter case.
  w.Type(QStringLiteral("*.jpg"));
  EXPECT_EQ(Sorted(w.Names()), (std::vector<QString>{"photo - Copy.jpg", "photo.jpg", "photo.jpg", "pic.JPG"}));
  EXPECT_EQ(Number(w.FileCell(0, fcSize)), 30000u);
  EXPECT_EQ(w.FileCell(3, fcName), QStringLiteral("pic.JPG"));  // the smallest last
  // Dragging rows out carries the selected files, whichever row the drag started on.
  EXPECT_TRUE(w.Files()->dragEnabled());
  QAbstractItemModel* list = w.Files()->model();
  w.Files()->selectionModel()->select(list->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  std::unique_ptr<QMimeData> dragged(list->mimeData({list->index(0, 0)}));
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(t.root + "/b/deep/pic.JPG"))});
  // A term with a delimiter matches paths even with names only chosen.
  w.Find<QRadioButton>("rbMatchFilename")->setChecked(true);
  w.Type(QStringLiteral("b/deep/"));
  EXPECT_EQ(Sorted(w.Names()), (std::vector<QString>{"photo - Copy.jpg", "pic.JPG"}));
  // Typing into the list types into the search box.
  w.Type(QString());
  w.Rebuilt([&] {
    w.Files()->setFocus();
    QTest::keyClicks(w.Files(), QStringLiteral("rep"));
    EXPECT_EQ(w.Search()->currentText(), QStringLiteral("rep"));
  });
  EXPECT_EQ(w.Names(), (std::vector<QString>{"report.pdf"}));
  // Folders with the option, and a row limit.
  w.Type(QString());
  w.Rebuilt([&] { w.Find<QCheckBox>("cbShowFolders")->setChecked(true); });
  EXPECT_EQ(w.Names().size(), 9u + 4u);
  w.Rebuilt([&] { w.Find<QComboBox>("cbMaxFiles")->setCurrentIndex(1); });  // 100 rows: all of these
  EXPECT_EQ(w.Names().size(), 13u);
}

TEST(FileViewJourney, DuplicatesOnlySortByDupSizeAndOpenAGroup) {
  TCopiesTree t;
  TFileViewFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  w.Find<QComboBox>("cbDups")->setCurrentIndex(1);  // name and size
  w.ShowFiles();
  EXPECT_FALSE(w.Files()->isColumnHidden(fcDupCount));
  auto* only = w.Find<QCheckBox>("cbDupsOnly");
  ASSERT_TRUE(only->isEnabled());
  w.Rebuilt([&] { only->setChecked(true); });
  // notes.txt differ in size; the photos and the data files are copies.
  EXPECT_EQ(Sorted(w.Names()), (std::vector<QString>{"data (2).bin", "data.bin", "photo - Copy.jpg", "photo.jpg", "photo.jpg"}));

  w.Rebuilt([&] { w.ClickFilesHeader(fcDupSize); });
  // Data: one copy of 70,000 bytes; photos: two copies of 30,000.
  EXPECT_EQ(Number(w.FileCell(0, fcDupSize)), 70000u);
  EXPECT_EQ(Number(w.FileCell(0, fcDupCount)), 1u);
  const std::vector<QString> names = w.Names();
  EXPECT_EQ(Number(w.FileCell(static_cast<int>(names.size()) - 1, fcDupSize)), 60000u);
  // A photo row opens to its two other copies.
  QAbstractItemModel* m = w.Files()->model();
  const QModelIndex photo = m->index(static_cast<int>(names.size()) - 1, 0);
  ASSERT_EQ(m->rowCount(photo), 2);
  w.Files()->expand(photo);
  std::set<QString> copies{m->index(0, fcPath, photo).data().toString(), m->index(1, fcPath, photo).data().toString()};
  EXPECT_FALSE(copies.count(photo.sibling(photo.row(), fcPath).data().toString()));
  // Clicking again reverses: the photos first.
  w.Rebuilt([&] { w.ClickFilesHeader(fcDupSize); });
  EXPECT_EQ(Number(w.FileCell(0, fcDupSize)), 60000u);

  // The clipboard text of the view: every visible row with its size and full path,
  // the children of the open group one level deeper.
  w.Files()->clearSelection();
  w.Act("actExportVisible")->trigger();
  const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("%1    %2").arg(w.FileCell(0, fcSize), 20).arg(w.FileCell(0, fcPath)));
}

TEST(FileViewJourney, SelectOnAFileTypeSelectsItsFilesInTheTreeAndCopyGivesTheirNames) {
  TCopiesTree t;
  TFileViewFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  auto* types = w.Find<QTreeView>("vstExt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return types->model()->rowCount() == 4; }, 5000));
  // Sorted by size: .bin, .jpg, .pdf, .txt; the .jpg row counts pic.JPG too.
  QAbstractItemModel* m = types->model();
  int jpg = -1;
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, 4).data().toString() == QStringLiteral(".jpg")) jpg = r;
  ASSERT_EQ(jpg, 1);
  EXPECT_EQ(Number(m->index(jpg, 2).data().toString()), 4u);
  // The system names the type (shared-mime-info knows JPEG pictures).
  EXPECT_TRUE(QTest::qWaitFor([&] { return !m->index(jpg, 0).data().toString().isEmpty(); }, 5000));

  types->setFocus();
  const QRect row = types->visualRect(m->index(jpg, 4));
  QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, row.center());
  QMetaObject::invokeMethod(types, "customContextMenuRequested", Q_ARG(QPoint, row.center()));
  auto* menu = w.Find<QMenu>("popExt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
  menu->findChild<QAction*>("mnuExtSelect")->trigger();
  menu->close();
  // Every .jpg file of the tree, also in folders never opened, and nothing else.
  QModelIndexList selected = w.Tree()->selectionModel()->selectedRows();
  std::vector<QString> names;
  for (const QModelIndex& i : selected) names.push_back(i.data().toString());
  EXPECT_EQ(Sorted(names), (std::vector<QString>{"photo - Copy.jpg", "photo.jpg", "photo.jpg", "pic.JPG"}));

  // Copy in the tree view: one line per selected file, its name only.
  w.Tree()->setFocus();
  w.Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  for (const QString& l : lines) EXPECT_TRUE(l.endsWith(QStringLiteral(".jpg")) || l.endsWith(QStringLiteral(".JPG"))) << l.toStdString();
  // Four levels deep: ten spaces between the size column and the name.
  EXPECT_TRUE(lines.contains(QStringLiteral("%1          pic.JPG").arg(QStringLiteral("123"), 20))) << lines.join(u'|').toStdString();
}

// Each language in each appearance: the page's captions are the catalogue's and the
// search's matches are drawn in the marking colour. Set QV_SCREENSHOT_DIR to keep the
// pictures for a look.
TEST(FileViewJourney, ThePagePaintsMatchesInEachLanguageAndAppearance) {
  const struct {
    const char* language;
    int theme;
    const char16_t* dupsOnly;
  } cases[] = {{"en", 1, u"Duplicates only"}, {"zh_CN", 2, u"仅重复项"}, {"en", 2, u"Duplicates only"}, {"zh_CN", 1, u"仅重复项"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.theme));
    TCopiesTree t;
    TTempFolder config;
    std::ofstream(config / "Quorvel3.ini") << "[frmQuorvelMain]\nlanguage=" << c.language << "\nuitheme=" << c.theme
                                             << "\ncbDontShowWarning_Checked=FALSE\ndupmethod=1\n";
    TFileViewFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    w.Window().resize(1264, 742);
    w.ShowFiles();
    EXPECT_EQ(w.Find<QCheckBox>("cbDupsOnly")->text(), QStr(c.dupsOnly));
    w.Type(QStringLiteral("photo"));
    w.Files()->expand(w.Files()->model()->index(0, 0));
    QApplication::processEvents();
    const QImage shot = w.Window().grab().toImage();
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
      shot.save(QString::fromLocal8Bit(dir) +
                QStringLiteral("/files-%1-%2.png").arg(c.language, c.theme == 2 ? "dark" : "light"));
    // "photo" in the first row's name is marked: bold in a strong blue.
    const QRect cell = w.Files()->visualRect(w.Files()->model()->index(0, fcName));
    const QImage list = w.Files()->viewport()->grab().toImage();
    int marked = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) {
        const QColor p = list.pixelColor(x, y);
        marked += p.blue() > 200 && p.red() < 140 && p.blue() - p.red() > 80;
      }
    EXPECT_GT(marked, 10);
  }
}
