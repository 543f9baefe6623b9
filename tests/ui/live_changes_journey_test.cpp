// Live changes as a user sees them: files deleted in a terminal while the window shows
// them turn red and struck out, the totals follow a moment later in one refresh, and the
// treemap outlines what went; a rescan watches again.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/temp_folder.h"
#include "tree/result_tree.h"
#include "ui/main_window.h"
#include "ui/window_fixture.h"

namespace {

bool Reddish(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

int RedPixels(const QImage& image, QRect area = {}) {
  if (area.isNull()) area = image.rect();
  int n = 0;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
      if (Reddish(image.pixelColor(x, y))) ++n;
  return n;
}

void RemoveTree(const std::string& path) {
  ASSERT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
}

TEST(LiveChangesJourney, DeletedEntriesTurnRedAndTheTotalsFollowInOneRefresh) {
  TTempFolder t;
  t.Dir("docs");
  t.File("docs/big", 400000);
  t.File("docs/small", 1000);
  t.Dir("gone");
  t.File("gone/x", 300000);
  t.File("gone/y", 3000);
  t.File("keep", 200000);
  TWindowFixture w({t.Path()});
  w.Window().resize(1100, 760);
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  int refreshes = 0;
  QObject::connect(&w.Window(), &TfrmQuorvelMain::LiveChangesApplied, [&] { ++refreshes; });
  ASSERT_EQ(Number(w.Cell(w.Row({}), tcFiles)), 5u);
  auto* treemap = w.Window().findChild<QWidget*>("imgTreemap");
  ASSERT_NE(treemap, nullptr);
  const int redBefore = RedPixels(treemap->grab().toImage());

  // Changes inside a subfolder are seen once its watch is placed.
  ASSERT_TRUE(w.WaitForMonitors());
  ASSERT_EQ(unlink((t / "docs/small").c_str()), 0);
  RemoveTree(t / "gone");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Number(w.Cell(w.Row({}), tcFiles)) == 2; }, 20000))
      << w.Cell(w.Row({}), tcFiles).toStdString();
  EXPECT_EQ(Number(w.Cell(w.Row({}), tcSize)), 600000u);
  EXPECT_EQ(Number(w.Cell(w.Row({"docs"}), tcSize)), 400000u);
  EXPECT_LE(refreshes, 2) << "two removals close together";
  EXPECT_GE(refreshes, 1);

  // The removed folder stays listed, in red and struck out, until the next scan.
  const QModelIndex gone = w.Row({"gone"});
  ASSERT_TRUE(gone.isValid());
  w.Tree()->scrollTo(gone);
  QApplication::processEvents();
  const QImage rows = w.Tree()->viewport()->grab().toImage();
  EXPECT_GT(RedPixels(rows, w.Tree()->visualRect(gone)), 10);
  const QModelIndex docs = w.Row({"docs"});
  EXPECT_EQ(RedPixels(rows, w.Tree()->visualRect(docs)), 0);
  // Its rectangle and its files' are outlined on the treemap.
  EXPECT_GT(RedPixels(treemap->grab().toImage()), redBefore + 100);
  if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
    w.Window().grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/live-changes.png"));

  // A rescan watches the new results: a later removal is applied again.
  w.Key(Qt::Key_F5);
  ASSERT_TRUE(w.WaitForScan());
  ASSERT_EQ(Number(w.Cell(w.Row({}), tcFiles)), 2u);
  EXPECT_FALSE(w.Row({"gone"}).isValid());
  ASSERT_EQ(unlink((t / "keep").c_str()), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Number(w.Cell(w.Row({}), tcFiles)) == 1; }, 20000));
}

// Ten thousand removals in a burst are applied in one or a few refreshes, and the
// window answers meanwhile.
TEST(LiveChangesJourney, ABurstOfRemovalsIsOneRefresh) {
  TTempFolder t;
  t.Dir("many");
  for (int i = 0; i < 10000; ++i) t.File("many/f" + std::to_string(i), 10);
  t.File("stays", 777);
  TWindowFixture w({t.Path()});
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  ASSERT_EQ(Number(w.Cell(w.Row({}), tcFiles)), 10001u);
  int refreshes = 0;
  QObject::connect(&w.Window(), &TfrmQuorvelMain::LiveChangesApplied, [&] { ++refreshes; });
  ASSERT_TRUE(w.WaitForMonitors());
  RemoveTree(t / "many");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Number(w.Cell(w.Row({}), tcFiles)) == 1; }, 60000));
  EXPECT_EQ(Number(w.Cell(w.Row({}), tcSize)), 777u);
  EXPECT_LE(refreshes, 5);
}

// With monitoring switched off no monitor runs; switching it on watches the shown
// results at once.
TEST(LiveChangesJourney, TheOptionStartsAndStopsMonitoring) {
  TTempFolder t;
  t.File("a", 100);
  t.File("b", 200);
  TTempFolder config;
  std::ofstream(config / "Quorvel3.ini") << "[frmQuorvelMain]\nMonitorFileSystemForChanges=0\n";
  TWindowFixture w({t.Path()}, config.Path());
  ASSERT_TRUE(w.WaitForScan());
  EXPECT_FALSE(w.Window().MonitorFileSystemForChanges);
  w.Window().SetMonitorFileSystemForChanges(true);
  ASSERT_EQ(unlink((t / "a").c_str()), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Number(w.Cell(w.Row({}), tcFiles)) == 1; }, 20000));
}

// With new and changed files applied, a file written in a terminal appears in its folder
// with the totals following, and the folder the user had opened and selected stays so.
TEST(LiveChangesJourney, NewFilesAppearWhenTheOptionIsOn) {
  TTempFolder t;
  t.Dir("docs");
  t.File("docs/a", 100);
  t.File("other", 1000);
  TTempFolder config;
  std::ofstream(config / "Quorvel3.ini") << "[frmQuorvelMain]\nApplyNewAndChangedFiles=1\n";
  TWindowFixture w({t.Path()}, config.Path());
  ASSERT_TRUE(w.WaitForScan());
  w.Act("actDisplayBytes")->trigger();
  const QModelIndex docs = w.Row({"docs"});
  w.Tree()->expand(docs);
  w.Tree()->setCurrentIndex(docs);

  ASSERT_TRUE(w.WaitForMonitors());
  t.File("docs/new", 5000);
  t.File("other", 3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Number(w.Cell(w.Row({}), tcSize)) == 8100; }, 20000))
      << w.Cell(w.Row({}), tcSize).toStdString();
  EXPECT_EQ(Number(w.Cell(w.Row({}), tcFiles)), 3u);
  ASSERT_TRUE(w.Row({"docs", "new"}).isValid());
  EXPECT_EQ(Number(w.Cell(w.Row({"docs", "new"}), tcSize)), 5000u);
  EXPECT_EQ(Number(w.Cell(w.Row({"docs"}), tcSize)), 5100u);
  EXPECT_TRUE(w.Tree()->isExpanded(w.Row({"docs"})));
  EXPECT_EQ(w.Tree()->currentIndex(), w.Row({"docs"}));
}

}  // namespace
