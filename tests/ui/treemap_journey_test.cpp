// Journeys over the treemap: pointing names an entry, clicking selects it in the tree,
// zooming to a folder and back, the redraw after a resize. Places on the map are found
// the way a person finds them: by pointing and reading the status bar.
#include <QLabel>
#include <QToolButton>
#include <QElapsedTimer>
#include <QToolTip>

#include "ui/treemap_panel.h"

#include "window_fixture.h"

namespace {

// 8 files in 3 folders; big.iso takes half the map, "media" a file group of five.
struct TMapTree {
  TTempFolder tmp;
  std::string root = tmp / "map";
  TMapTree() {
    tmp.Dir("map");
    tmp.Dir("map/docs");
    tmp.Dir("map/media");
    tmp.File("map/docs/a.txt", 30000);
    tmp.File("map/docs/report.pdf", 60000);
    for (int i = 1; i <= 5; ++i) tmp.File("map/media/p" + std::to_string(i) + ".jpg", 20000u * static_cast<unsigned>(i));
    tmp.File("map/big.iso", 400000);
  }
};

QWidget* Canvas(TWindowFixture& w) { return w.Find<QWidget>("imgTreemap"); }
QString PathUnderPointer(TWindowFixture& w) { return w.Find<QLabel>("sbTreePath")->text(); }

// Points at the map until the status bar names a path ending in `suffix`; the point
// found, or (-1, -1).
QPoint FindOnMap(TWindowFixture& w, const QString& suffix) {
  QWidget* canvas = Canvas(w);
  for (int y = 8; y < canvas->height() - 4; y += 9)
    for (int x = 8; x < canvas->width() - 4; x += 9) {
      QTest::mouseMove(canvas, QPoint(x, y));
      if (PathUnderPointer(w).endsWith(suffix)) return {x, y};
    }
  return {-1, -1};
}

std::vector<QString> SelectedNames(TWindowFixture& w) {
  std::vector<QString> names;
  for (const QModelIndex& i : w.Tree()->selectionModel()->selectedRows()) names.push_back(i.data().toString());
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForMap(TWindowFixture& w) {
  return QTest::qWaitFor([&] { return !w.Find<QLabel>("lblTreemapCaption")->text().isEmpty(); }, 20000);
}

}  // namespace

TEST(TreemapJourney, PointingNamesTheFileAndAClickSelectsItInTheTree) {
  TMapTree t;
  TWindowFixture w({t.root});
  w.Window().resize(1000, 700);
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_TRUE(WaitForMap(w));
  w.Act("actDisplayBytes")->trigger();
  ASSERT_TRUE(WaitForMap(w));

  const QPoint iso = FindOnMap(w, QStringLiteral("/big.iso"));
  ASSERT_NE(iso.x(), -1);
  EXPECT_EQ(PathUnderPointer(w), QString::fromStdString(t.root + "/big.iso"));
  // The hint comes a moment later with the name and both sizes.
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
  const QString hint = QToolTip::text();
  EXPECT_TRUE(hint.startsWith(QString::fromStdString(t.root + "/big.iso\n"))) << hint.toStdString();
  const QStringList lines = hint.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[1].startsWith(Tr(u"大小  ")));
  EXPECT_EQ(Number(lines[1]), 400000u);
  EXPECT_TRUE(lines[2].startsWith(Tr(u"分配       ")));
  EXPECT_GE(Number(lines[2]), 400000u);

  QTest::mouseClick(Canvas(w), Qt::LeftButton, Qt::NoModifier, iso);
  EXPECT_EQ(SelectedNames(w), std::vector<QString>{"big.iso"});
  EXPECT_EQ(w.Tree()->currentIndex().data().toString(), QStringLiteral("big.iso"));

  // Ctrl adds a second entry; a plain click starts again; Ctrl on a selected one drops it.
  const QPoint report = FindOnMap(w, QStringLiteral("/report.pdf"));
  ASSERT_NE(report.x(), -1);
  QTest::mouseClick(Canvas(w), Qt::LeftButton, Qt::ControlModifier, report);
  EXPECT_EQ(SelectedNames(w), (std::vector<QString>{"big.iso", "report.pdf"}));
  // The way to the file is open in the tree.
  EXPECT_TRUE(w.Tree()->isExpanded(w.Row({"docs"})));
  QTest::mouseClick(Canvas(w), Qt::LeftButton, Qt::ControlModifier, iso);
  EXPECT_EQ(SelectedNames(w), std::vector<QString>{"report.pdf"});
  QTest::mouseClick(Canvas(w), Qt::LeftButton, Qt::NoModifier, iso);
  EXPECT_EQ(SelectedNames(w), std::vector<QString>{"big.iso"});

  // The selection is framed in white on the picture; the pointer's frame in grey.
  const QImage shown = Canvas(w)->grab().toImage();
  int white = 0;
  for (int x = 0; x < shown.width(); ++x)
    for (int y = 0; y < shown.height(); ++y)
      if (shown.pixelColor(x, y) == QColor(Qt::white)) ++white;
  EXPECT_GT(white, 100);

  // Away from the map: the status and the hint are gone.
  QTest::mouseMove(Canvas(w), QPoint(1, 1));
  EXPECT_TRUE(PathUnderPointer(w).isEmpty());
}

TEST(TreemapJourney, F10ZoomsToTheSelectedFolderAndF11ComesBack) {
  TMapTree t;
  TWindowFixture w({t.root});
  w.Window().resize(1000, 700);
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_TRUE(WaitForMap(w));
  QLabel* strip = w.Find<QLabel>("lblTreemapCaption");
  EXPECT_EQ(strip->text(), QStringLiteral("[") + QString::fromStdString(t.root) + QStringLiteral("]"));
  EXPECT_FALSE(w.Find<QToolButton>("sbUnzoom")->isVisible());

  // A file selected: F10 zooms to its folder.
  w.Tree()->expand(w.Row({"docs"}));
  w.Select(w.Row({"docs", "report.pdf"}));
  w.Key(Qt::Key_F10);
  const QString docs = QString::fromStdString(t.root + "/docs");
  EXPECT_EQ(strip->text(), QStringLiteral("[") + docs + QStringLiteral("]"));
  EXPECT_TRUE(w.Find<QToolButton>("sbUnzoom")->isVisible());
  EXPECT_TRUE(w.Find<QToolButton>("sbResetTreeExpansion")->isVisible());
  // Everything the map shows now lies in that folder.
  QWidget* canvas = Canvas(w);
  int named = 0;
  for (int y = 10; y < canvas->height() - 10; y += 23)
    for (int x = 10; x < canvas->width() - 10; x += 37) {
      QTest::mouseMove(canvas, QPoint(x, y));
      const QString path = PathUnderPointer(w);
      if (path.isEmpty()) continue;
      ++named;
      EXPECT_TRUE(path.startsWith(docs)) << path.toStdString();
    }
  EXPECT_GT(named, 20);

  // F11: one level up is the only source's root, which is the whole map again.
  w.Key(Qt::Key_F11);
  EXPECT_EQ(strip->text(), QStringLiteral("[") + QString::fromStdString(t.root) + QStringLiteral("]"));
  EXPECT_FALSE(w.Find<QToolButton>("sbUnzoom")->isVisible());
  EXPECT_FALSE(w.Act("actUnzoom")->isEnabled());

  // A double click on a picture zooms to its folder; on the zoom root again it comes back.
  w.Tree()->expand(w.Row({"media"}));
  const QPoint picture = FindOnMap(w, QStringLiteral("/p5.jpg"));
  ASSERT_NE(picture.x(), -1);
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, picture);
  QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, picture);
  const QString media = QString::fromStdString(t.root + "/media");
  EXPECT_EQ(strip->text(), QStringLiteral("[") + media + QStringLiteral("]"));
  EXPECT_EQ(SelectedNames(w), std::vector<QString>{"media"});

  // The zoom survives a rescan of the same folder (F5), and Reset tree expansion ends it.
  w.Key(Qt::Key_F5);
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->text() == QStringLiteral("[") + media + QStringLiteral("]"); }, 10000))
      << strip->text().toStdString();
  w.Key(Qt::Key_F4);
  EXPECT_EQ(strip->text(), QStringLiteral("[") + QString::fromStdString(t.root) + QStringLiteral("]"));
  EXPECT_FALSE(w.Find<QToolButton>("sbResetTreeExpansion")->isVisible());
}

TEST(TreemapJourney, AResizeRedrawsOnceItHasSettled) {
  TMapTree t;
  TWindowFixture w({t.root});
  w.Window().resize(1000, 700);
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_TRUE(WaitForMap(w));
  QWidget* canvas = Canvas(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->grab().toImage().size() == canvas->size(); }, 5000));
  auto* panel = static_cast<TTreemapPanel*>(w.Find<QWidget>("panTreemap"));
  // Let any drawing already due happen, then drag the window's size through many steps.
  QTest::qWait(400);
  const int before = panel->DrawCount();
  // A step that took longer than the quiet time may end a "drag" on a slow machine.
  int pauses = 0;
  for (int i = 1; i <= 20; ++i) {
    QElapsedTimer step;
    step.start();
    w.Window().resize(1000 + 5 * i, 700 + 3 * i);
    QApplication::processEvents();
    if (step.elapsed() > 120) ++pauses;
  }
  EXPECT_LE(panel->DrawCount(), before + 1 + pauses);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Picture().size() == canvas->size(); }, 10000));
  const int settled = panel->DrawCount();
  EXPECT_GE(settled, before + 1);
  EXPECT_LE(settled, before + 1 + pauses);
  // Quiet afterwards: nothing more is drawn.
  QTest::qWait(400);
  EXPECT_EQ(panel->DrawCount(), settled);
}
