// Journeys through the main window: start with a folder, browse, sort, navigate,
// filter, rescan, cancel, fail. Everything is done through actions, keys and the
// widgets a user sees.
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QWheelEvent>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/root_only.h"
#include "ui/tree_view_delegate.h"

#include "window_fixture.h"

namespace {

// A small tree whose totals are known: 11 files in 3 folders, 404,700 bytes; "media"
// holds enough files for a file-group node.
struct TSmallTree {
  TTempFolder tmp;
  std::string root = tmp / "tree";
  TSmallTree() {
    tmp.Dir("tree");
    tmp.Dir("tree/docs");
    tmp.Dir("tree/docs/old");
    tmp.Dir("tree/media");
    tmp.File("tree/docs/a.txt", 1000);
    tmp.File("tree/docs/b.txt", 3000);
    tmp.File("tree/docs/report.pdf", 50000);
    tmp.File("tree/docs/old/c.txt", 200);
    for (int i = 1; i <= 5; ++i) tmp.File("tree/media/p" + std::to_string(i) + ".jpg", 10000u * static_cast<unsigned>(i));
    tmp.File("tree/big.iso", 200000);
    tmp.File("tree/readme.md", 500);
    tmp.Times("tree/readme.md", 1600000000);
    tmp.Times("tree/big.iso", 1500000000);
  }
  static constexpr uint64_t kBytes = 404700;
  static constexpr uint64_t kFiles = 11;
};

QString GroupLabel(TWindowFixture& w, const QModelIndex& folder) {
  for (const QString& n : w.ChildNames(folder))
    if (n.startsWith(u'[')) return n;
  return {};
}

void ClickHeader(TWindowFixture& w, int column) {
  QHeaderView* header = w.Tree()->header();
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
}

}  // namespace

TEST(WindowJourney, AFolderOnTheCommandLineIsScannedAndItsRootShowsTheTotals) {
  TSmallTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();
  EXPECT_TRUE(w.Window().windowTitle().contains(QString::fromStdString(t.root)));
  EXPECT_EQ(w.Find<QProgressBar>("ProgressBar1")->value(), 100);

  w.Act("actDisplayBytes")->trigger();
  const QModelIndex root = w.Row({});
  EXPECT_EQ(w.Cell(root, tcFolder), QString::fromStdString(t.root));
  EXPECT_EQ(Number(w.Cell(root, tcSize)), TSmallTree::kBytes);
  EXPECT_EQ(Number(w.Cell(root, tcFiles)), TSmallTree::kFiles);
  EXPECT_EQ(Number(w.Cell(root, tcFolders)), 3u);
  EXPECT_EQ(Number(w.Cell(root, tcItems)), TSmallTree::kFiles + 3);
  EXPECT_EQ(w.Cell(root, tcPercentOfParent), QStringLiteral("100.0 %"));
  // One source: its root is open, with its four entries.
  EXPECT_TRUE(w.Tree()->isExpanded(root));
  std::vector<QString> names = w.ChildNames(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<QString>{"big.iso", "docs", "media", "readme.md"}));
  // Files show no counts, their dates, and a share of their parent.
  const QModelIndex iso = w.Row({"big.iso"});
  EXPECT_EQ(w.Cell(iso, tcFiles), QString());
  EXPECT_FALSE(w.Cell(iso, tcModified).isEmpty());
  EXPECT_NEAR(iso.sibling(iso.row(), tcPercentOfParent).data(Qt::UserRole + 1).toFloat(),
              100.0f * Number(w.Cell(iso, tcAllocated)) / Number(w.Cell(root, tcAllocated)), 0.01f);
  // Five pictures are one file-group node.
  const QModelIndex media = w.Row({"media"});
  w.Tree()->expand(media);
  EXPECT_TRUE(GroupLabel(w, media).startsWith(QStringLiteral("[5 ")));
  // Actions that need results are on now.
  EXPECT_TRUE(w.Act("actSelectParent")->isEnabled());
  EXPECT_TRUE(w.Act("actExpandAll")->isEnabled());
  EXPECT_TRUE(w.Act("actDeleteRecycle")->isEnabled());
  // Files show their type's icon (fetched a moment after they were first painted), so
  // a disc image and a text file look different.
  auto icon = [&](const QModelIndex& row) {
    const QRect r = w.Tree()->visualRect(row);
    return w.Tree()->viewport()->grab().toImage().copy(r.left() + 1, r.top(), r.height(), r.height());
  };
  const QModelIndex readme = w.Row({"readme.md"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return icon(iso) != icon(readme); }, 3000));
}

TEST(WindowJourney, HeaderClicksSortEveryColumnAndASecondClickReverses) {
  TSmallTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  QHeaderView* header = w.Tree()->header();
  // Starts by Allocated, largest first.
  EXPECT_EQ(header->sortIndicatorSection(), tcAllocated);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  const QModelIndex root = w.Row({});
  auto column = [&](int c) {
    std::vector<QString> v;
    for (int r = 0; r < w.Tree()->model()->rowCount(root); ++r) v.push_back(w.Cell(w.Tree()->model()->index(r, 0, root), c));
    return v;
  };
  auto numbers = [&](int c) {
    std::vector<uint64_t> v;
    for (const QString& s : column(c)) v.push_back(Number(s));
    return v;
  };
  for (int c = 0; c < kTreeColumnCount; ++c) {
    ClickHeader(w, c);
    const bool ascending = c == tcFolder || c == tcAttributes;
    EXPECT_EQ(header->sortIndicatorSection(), c);
    EXPECT_EQ(header->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder) << c;
    if (c == tcSize || c == tcAllocated || c == tcFiles || c == tcItems || c == tcFolders) {
      const std::vector<uint64_t> n = numbers(c);
      EXPECT_TRUE(std::is_sorted(n.rbegin(), n.rend())) << "column " << c;
    }
    const std::vector<QString> first = column(tcFolder);
    ClickHeader(w, c);
    EXPECT_EQ(header->sortIndicatorOrder(), ascending ? Qt::DescendingOrder : Qt::AscendingOrder) << c;
    const std::vector<QString> second = column(tcFolder);
    // Reversed: what came first now comes last (ties aside, the fixture has none at the top).
    EXPECT_EQ(first.front(), second.back()) << "column " << c;
  }
  ClickHeader(w, tcFolder);
  EXPECT_EQ(column(tcFolder), (std::vector<QString>{"big.iso", "docs", "media", "readme.md"}));
  // By name, "% of Parent" compares allocated sizes; by Size, sizes.
  ClickHeader(w, tcSize);
  const QModelIndex iso = w.Row({"big.iso"});
  EXPECT_NEAR(iso.sibling(iso.row(), tcPercentOfParent).data(Qt::UserRole + 1).toFloat(),
              100.0f * 200000 / TSmallTree::kBytes, 0.01f);
}

TEST(WindowJourney, SelectParentFromAFileInAGroupSelectsTheFolderAndReselectChildReturns) {
  TSmallTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  const QModelIndex media = w.Row({"media"});
  w.Tree()->expand(media);
  const QString group = GroupLabel(w, media);
  const QModelIndex groupRow = w.Row({"media", group});
  w.Tree()->expand(groupRow);
  const QModelIndex photo = w.Row({"media", group, "p3.jpg"});
  ASSERT_TRUE(photo.isValid());
  w.Select(photo);
  EXPECT_FALSE(w.Act("actReselectChild")->isEnabled());

  w.Key(Qt::Key_F6);
  EXPECT_EQ(w.Tree()->currentIndex().data().toString(), QStringLiteral("media"));
  EXPECT_EQ(w.Tree()->selectionModel()->selectedRows().size(), 1);
  EXPECT_TRUE(w.Act("actReselectChild")->isEnabled());
  w.Key(Qt::Key_F7);
  EXPECT_EQ(w.Tree()->currentIndex().data().toString(), QStringLiteral("p3.jpg"));
  EXPECT_FALSE(w.Act("actReselectChild")->isEnabled());

  // The numeric pad's / and * do the same from any control, even a text box.
  w.Act("actFilterScanResults")->trigger();
  w.Select(photo);
  w.Find<QComboBox>("edFilterInclude")->setFocus();
  w.Key(Qt::Key_Slash, Qt::KeypadModifier);
  EXPECT_EQ(w.Tree()->currentIndex().data().toString(), QStringLiteral("media"));
  EXPECT_EQ(w.Find<QComboBox>("edFilterInclude")->currentText(), QString());
  w.Key(Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_EQ(w.Tree()->currentIndex().data().toString(), QStringLiteral("p3.jpg"));

  // Another selection forgets the way back.
  w.Key(Qt::Key_F6);
  w.Select(w.Row({"docs"}));
  EXPECT_FALSE(w.Act("actReselectChild")->isEnabled());
  // The selection summary counts the folder's files.
  EXPECT_TRUE(w.Find<QLabel>("sbTreeSelection")->text().contains(QStringLiteral(": 4 ")))
      << w.Find<QLabel>("sbTreeSelection")->text().toStdString();
}

TEST(WindowJourney, F5RescanKeepsExpansionAndSelectionAndIgnoresRepeatedPresses) {
  TSmallTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  ClickHeader(w, tcFolder);
  w.Tree()->expand(w.Row({"docs"}));
  w.Tree()->expand(w.Row({"docs", "old"}));
  w.Select(w.Row({"docs", "old", "c.txt"}));
  t.tmp.File("tree/docs/new.txt", 7);

  w.Key(Qt::Key_F5);
  ASSERT_TRUE(w.Scanning());
  // More F5 while scanning: ignored, the running scan keeps its stores.
  for (int i = 0; i < 5; ++i) w.Key(Qt::Key_F5, i % 2 ? Qt::ControlModifier : Qt::NoModifier);
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Tree()->isExpanded(w.Row({"docs"})));
  EXPECT_TRUE(w.Tree()->isExpanded(w.Row({"docs", "old"})));
  EXPECT_EQ(w.Tree()->currentIndex().data().toString(), QStringLiteral("c.txt"));
  const QModelIndexList selected = w.Tree()->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data().toString(), QStringLiteral("c.txt"));
  // The new file is counted, and the order chosen by the header stays.
  EXPECT_EQ(Number(w.Cell(w.Row({"docs"}), tcFiles)), 5u);
  EXPECT_EQ(w.Tree()->header()->sortIndicatorSection(), tcFolder);
}

TEST(WindowJourney, AFilterHidesAndClearingItShowsEverythingAgainInTheSameOrder) {
  TSmallTree t;
  TWindowFixture w({t.root});
  ASSERT_TRUE(w.WaitForScan());
  ClickHeader(w, tcFolder);
  w.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  auto* include = w.Find<QComboBox>("edFilterInclude");
  ASSERT_TRUE(include->isVisible());
  EXPECT_TRUE(include->hasFocus() || include->lineEdit()->hasFocus());
  include->lineEdit()->setText(QStringLiteral("*.txt"));
  QTest::keyClick(include->lineEdit(), Qt::Key_Return);
  const QModelIndex root = w.Row({});
  EXPECT_EQ(Number(w.Cell(root, tcFiles)), 3u);
  EXPECT_EQ(w.ChildNames(root), (std::vector<QString>{"docs"}));
  EXPECT_EQ(w.Tree()->header()->sortIndicatorSection(), tcFolder);

  QTest::mouseClick(w.Find<QPushButton>("btnClear"), Qt::LeftButton);
  EXPECT_EQ(include->currentText(), QString());
  QTest::keyClick(include->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Number(w.Cell(w.Row({}), tcFiles)), TSmallTree::kFiles);
  EXPECT_EQ(w.ChildNames(w.Row({})), (std::vector<QString>{"big.iso", "docs", "media", "readme.md"}));

  // Hiding the bar and applying shows everything too, whatever the boxes hold.
  include->lineEdit()->setText(QStringLiteral("*.pdf"));
  w.Act("actFilterScanResults")->trigger();
  w.Key(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_EQ(Number(w.Cell(w.Row({}), tcFiles)), TSmallTree::kFiles);
}

TEST(WindowJourney, CancelStopsALargeScanAndSaysSoAndClosingWhileScanningIsSafe) {
  TTempFolder big;
  for (int d = 0; d < 40; ++d) {
    const std::string dir = "d" + std::to_string(d);
    big.Dir(dir);
    for (int f = 0; f < 500; ++f) big.File(dir + "/f" + std::to_string(f), 0);
  }
  {
    TWindowFixture w({big.Path()});
    ASSERT_TRUE(w.WaitForScan());
    w.Key(Qt::Key_F5);
    ASSERT_TRUE(w.Scanning());
    w.Key(Qt::Key_Escape);
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_TRUE(w.Status().endsWith(QStringLiteral(" (") + Tr(u"已取消") + QLatin1Char(')'))) << w.Status().toStdString();
    EXPECT_LE(Number(w.Cell(w.Row({}), tcFiles)), 20000u);
    EXPECT_TRUE(w.Find<QPushButton>("btnScan")->isVisible());
    EXPECT_TRUE(w.Find<QComboBox>("cbDrive")->isEnabled());
    // Closing in the middle of a scan waits for its threads; nothing else reads the stores.
    w.Key(Qt::Key_F5);
    ASSERT_TRUE(w.Scanning());
    w.Window().close();
  }
}

TEST(WindowJourney, AFailingSourceShowsItsMessageAndTheWindowStaysUsable) {
  TSmallTree t;
  t.tmp.File("broken.mft", 1000);
  TWindowFixture w({t.tmp / "broken.mft"});
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"错误") + QStringLiteral(": "))) << w.Status().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Messages().empty(); }, 2000));
  QMessageBox* box = w.Messages().front();
  EXPECT_TRUE(box->informativeText().contains(QStringLiteral("broken.mft")));
  EXPECT_EQ(w.Tree()->model()->rowCount(), 0);
  w.CloseMessages();

  // Still usable: Select Folder (F3) asks for a folder and scans it.
  EXPECT_TRUE(w.Find<QPushButton>("btnScan")->isEnabled());
  w.Key(Qt::Key_F3);
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = w.Window().findChild<QFileDialog*>("dlgSelectFolder")) != nullptr; }, 2000));
  dialog->setDirectory(QString::fromStdString(t.root));
  dialog->selectFile(QString::fromStdString(t.root));
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_TRUE(w.Status().startsWith(Tr(u"扫描完成"))) << w.Status().toStdString();
  EXPECT_EQ(w.Cell(w.Row({}), tcFolder), QString::fromStdString(t.root));
  EXPECT_EQ(w.Find<QLabel>("lblDrive")->text(), Tr(u"<文件夹>"));
}

// Each language in each appearance: the captions are the catalogue's, the treemap is
// drawn and the bars have their depth's colour. Set QV_SCREENSHOT_DIR to keep the
// pictures for a look.
TEST(WindowJourney, TheWindowPaintsBarsAndTheTreemapInEachLanguageAndAppearance) {
  struct TCase {
    const char* language;
    int theme;  // uitheme: 1 light, 2 dark
    const char16_t* scan;
  } cases[] = {{"en", 1, u"Scan"}, {"en", 2, u"Scan"}, {"zh_CN", 1, u"扫描"}, {"zh_CN", 2, u"扫描"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.theme));
    TSmallTree t;
    TTempFolder config;
    std::ofstream(config / "Quorvel3.ini") << "[frmQuorvelMain]\nlanguage=" << c.language
                                             << "\nuitheme=" << c.theme << "\ncbDontShowWarning_Checked=FALSE\n";
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_EQ(w.Find<QPushButton>("btnScan")->text(), QStr(c.scan));
    w.Window().resize(1264, 742);
    w.Tree()->expand(w.Row({"media"}));
    w.Select(w.Row({"docs"}));
    QApplication::processEvents();
    QTest::qWait(300);  // the treemap draws again once the new size has settled
    const QImage shot = w.Window().grab().toImage();
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
      shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/window-%1-%2.png").arg(c.language, c.theme == 2 ? "dark" : "light"));
    const bool dark = c.theme == 2;
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);

    // The treemap: a picture of the panel's size with the pictures' shades in it.
    auto* treemap = w.Window().findChild<QWidget*>("imgTreemap");
    ASSERT_NE(treemap, nullptr);
    const QImage map = treemap->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < map.height(); y += 3)
      for (int x = 0; x < map.width(); x += 3) colours.insert(map.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
    // The bar of big.iso's "% of Parent" cell is drawn in its depth's colour.
    const QModelIndex iso = w.Row({"big.iso"});
    const QRect cell = w.Tree()->visualRect(iso.sibling(iso.row(), tcPercentOfParent));
    const QImage tree = w.Tree()->viewport()->grab().toImage();
    const QColor bar = TTreeViewDelegate::BarColor(2, dark);
    int barPixels = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (tree.pixelColor(x, cell.center().y()) == bar) ++barPixels;
    EXPECT_GT(barPixels, cell.width() / 4);
  }
}

TEST(WindowJourney, LayoutFontAndSortAreKeptForTheNextStart) {
  TSmallTree t;
  TTempFolder config;
  int folderWidth = 0;
  {
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    w.Window().resize(1100, 700);
    w.Tree()->header()->resizeSection(tcFolder, 321);
    folderWidth = w.Tree()->header()->sectionSize(tcFolder);
    ClickHeader(w, tcAllocated);
    ClickHeader(w, tcSize);  // Size, largest first: a sort that is kept
    // Ctrl+wheel over the tree: one step per notch, never beyond 11 and 50 pixels.
    QWidget* viewport = w.Tree()->viewport();
    auto wheel = [&](int notches) {
      QWheelEvent e(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, {0, 120 * notches},
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &e);
    };
    const int before = w.Tree()->font().pixelSize();
    wheel(1);
    EXPECT_EQ(w.Tree()->font().pixelSize(), before + 1);
    for (int i = 0; i < 60; ++i) wheel(-1);
    EXPECT_EQ(w.Tree()->font().pixelSize(), 11);
    for (int i = 0; i < 60; ++i) wheel(1);
    EXPECT_EQ(w.Tree()->font().pixelSize(), 50);
    wheel(-30);
    w.Act("actShowFreeSpace")->trigger();
    w.Window().close();
  }
  {
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_EQ(w.Window().size(), QSize(1100, 700));
    EXPECT_EQ(w.Tree()->header()->sectionSize(tcFolder), folderWidth);
    EXPECT_EQ(w.Tree()->header()->sortIndicatorSection(), tcSize);
    EXPECT_EQ(w.Tree()->font().pixelSize(), 20);
    EXPECT_TRUE(w.Act("actShowFreeSpace")->isChecked());
    // A sort by name is not kept: the next start sorts by Allocated again.
    ClickHeader(w, tcFolder);
    w.Window().close();
  }
  {
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_EQ(w.Tree()->header()->sortIndicatorSection(), tcAllocated);
  }
}

// A drive that goes away takes its entry and what was shown of it along; one that comes
// while nothing is chosen becomes the choice, without a scan. Drives are mount points:
// a bind mount of a folder stands in for a plugged-in stick.
TEST(WindowJourney, DrivesThatComeAndGoFollowTheMountTable) {
  QV_REQUIRE_ROOT("mounting a file system");
  // On a disk, not in memory: file systems held in memory are no drives.
  const std::string base = QV_BINARY_DIR "/window-drives";
  TTempFolder::Run({"rm", "-rf", base});
  std::filesystem::create_directories(base + "/data/sub");
  std::filesystem::create_directories(base + "/stick");
  std::filesystem::create_directories(base + "/stick2");
  std::ofstream(base + "/data/sub/f.bin") << std::string(5000, 'x');
  struct TMounts {
    std::vector<std::string> points;
    ~TMounts() {
      for (const std::string& p : points) ::umount2(p.c_str(), MNT_DETACH);
    }
  } mounts;
  auto bind = [&](const std::string& point) {
    ASSERT_EQ(::mount((base + "/data").c_str(), point.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    mounts.points.push_back(point);
  };
  bind(base + "/stick");

  TWindowFixture w({base + "/stick"});
  ASSERT_TRUE(w.WaitForScan());
  auto* drive = w.Find<QComboBox>("cbDrive");
  EXPECT_TRUE(drive->currentText().startsWith(QStringLiteral("[") + QString::fromStdString(base) + "/stick]"))
      << drive->currentText().toStdString();
  EXPECT_EQ(w.Tree()->model()->rowCount(), 1);

  ASSERT_EQ(::umount2((base + "/stick").c_str(), MNT_DETACH), 0);
  mounts.points.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return drive->currentIndex() < 0; }, 5000));
  EXPECT_EQ(w.Tree()->model()->rowCount(), 0);
  EXPECT_EQ(w.Window().windowTitle(), QStringLiteral("Quorvel"));

  bind(base + "/stick2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return drive->currentIndex() >= 0; }, 5000));
  EXPECT_TRUE(drive->currentText().startsWith(QStringLiteral("[") + QString::fromStdString(base) + "/stick2]"))
      << drive->currentText().toStdString();
  EXPECT_FALSE(w.Scanning());
  EXPECT_EQ(w.Tree()->model()->rowCount(), 0);
}

TEST(WindowJourney, FilterBoxesKeepAHistoryAndColourTheOperators) {
  TSmallTree t;
  TTempFolder config;
  auto type = [](QComboBox* box, const QString& text) {
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
  };
  auto tealPixels = [](QWidget* w) {
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += c.green() > c.red() + 40 && c.blue() > c.red() + 40;
      }
    return n;
  };
  {
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    w.Act("actFilterScanResults")->trigger();
    auto* include = w.Find<QComboBox>("edFilterInclude");
    type(include, QStringLiteral("plain words"));
    EXPECT_EQ(tealPixels(include->lineEdit()), 0);
    type(include, QStringLiteral("*.txt | *.pdf >10K"));
    EXPECT_GT(tealPixels(include->lineEdit()), 5);
    w.Tree()->setFocus();  // leaving the box keeps the text, without blanks around "|"
    type(include, QStringLiteral("docs"));
    w.Tree()->setFocus();
    type(include, QStringLiteral("*.txt|*.pdf >10K"));
    w.Tree()->setFocus();
    ASSERT_EQ(include->count(), 3);
    EXPECT_EQ(include->itemText(0), QStringLiteral("*.txt|*.pdf >10K"));
    EXPECT_EQ(include->itemText(1), QStringLiteral("docs"));
    EXPECT_EQ(include->itemText(2), QLatin1Char('<') + Tr(u"清除") + QLatin1Char('>'));
    w.Window().close();
  }
  {
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    auto* include = w.Find<QComboBox>("edFilterInclude");
    ASSERT_TRUE(include->isVisible());  // the bar was left open
    ASSERT_EQ(include->count(), 3);
    EXPECT_EQ(include->itemText(0), QStringLiteral("*.txt|*.pdf >10K"));
    // Picking the clear entry empties the history, for the next start too.
    include->showPopup();
    QAbstractItemView* list = include->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    EXPECT_EQ(include->count(), 1);
    w.Window().close();
  }
  {
    TWindowFixture w({t.root}, config.Path());
    ASSERT_TRUE(w.WaitForScan());
    EXPECT_EQ(w.Find<QComboBox>("edFilterInclude")->count(), 1);
  }
}

// Several targets are several sources side by side. A CSV listing knows no capacity, so
// the sum of the space is unknown: total and free say "n/a", used is what was found.
TEST(WindowJourney, SeveralSourcesSideBySideWithAndWithoutCapacity) {
  TSmallTree t;
  {
    std::ofstream csv(t.tmp / "listing.csv", std::ios::binary);
    csv << "Name,Size,Allocated,Modified,Attributes,Files,Folders\r\n"
        << "\"/other/\",0,0,2024/03/05 14:07:09,16,0,0\r\n"
        << "\"/other/a.bin\",3000,4096,2024/03/04 09:59:58,32,0,0\r\n"
        << "\"/other/b.bin\",5000,8192,2024/03/04 09:59:58,32,0,0\r\n";
  }
  TWindowFixture w({t.root, t.tmp / "listing.csv"});
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  QAbstractItemModel* model = w.Tree()->model();
  ASSERT_EQ(model->rowCount(), 2);
  const QModelIndex folder = model->index(0, 0), listing = model->index(1, 0);
  EXPECT_FALSE(w.Tree()->isExpanded(folder));
  EXPECT_FALSE(w.Tree()->isExpanded(listing));
  EXPECT_EQ(w.Cell(listing, tcFolder), QStringLiteral("/other"));
  EXPECT_EQ(Number(w.Cell(listing, tcAllocated)), 12288u);
  EXPECT_EQ(w.Find<QLabel>("lblDrive")->text(), QLatin1Char('<') + Tr(u"多个") + QLatin1Char('>')) << w.Find<QComboBox>("cbDrive")->currentText().toStdString();
  EXPECT_EQ(w.Find<QLabel>("lblTotalSpace")->text(), QStringLiteral("n/a"));
  EXPECT_EQ(w.Find<QLabel>("lblSpaceFree")->text(), QStringLiteral("n/a"));
  EXPECT_EQ(Number(w.Find<QLabel>("lblSpaceUsed")->text()),
            Number(w.Cell(folder, tcAllocated)) + Number(w.Cell(listing, tcAllocated)));
  EXPECT_EQ(w.Find<QLabel>("lblSpaceUsedPerc")->text(), QString());
}
