// treemap_panel_bench [N]: the window's treemap panel over a store of N synthetic records
// (default 1,000,000; the tree of treemap_bench) on the offscreen platform, the picture
// 1920x1080. Prints:
//   - the first drawing (it also makes the tree's nodes) and the redraw after a resize
//     has settled (best and median of 5), milliseconds of the wall clock (what the user
//     waits; the drawing uses every processor) and of the whole process's processor time;
//   - the hit test at 200,000 random points of the picture: mean, 99th and 99.9th
//     percentile and maximum, microseconds of the wall clock;
//   - a pointer move over the map with its frame painted (the event and the repaint of
//     the damaged part), mean microseconds, and how many pictures those moves drew
//     (none: pointing never draws the map).
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "app/scan_results.h"
#include "bench_measure.h"
#include "synthetic_store.h"
#include "ui/qt_treemap_text.h"
#include "ui/treemap_panel.h"

namespace {

const char16_t* const kExts[] = {u".txt", u".jpg", u".pdf", u".dat", u".log", u".mp4", u".cpp",
                                 u".iso", u".zip", u".mp3", u".png", u".doc", u".exe", u".dll"};

double ProcessMs() { return CpuSeconds() * 1e3; }

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureGuiApplication();
  const uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;

  TScanResults results;
  results.m.push_back(std::make_unique<TNTFS_FILES>(u"/bench", true));
  BuildFolderTreeStore(*results.m[0], n, kExts);
  TDiskSizeInfo disk;
  disk.itempath = u"/bench";
  results.ds.push_back(disk);
  results.Tree.LoadTree(results.m);
  results.Tree.SetSort({tcAllocated, true});
  results.FileTypes.BuildFileTypeStats(results.m);
  TTreemapColors colors;
  colors.SetExtSizesTop12(results.FileTypes.ExtSizesTop12);
  TValueFormat format;

  TTreemapPanel panel(results, colors, format, nullptr);
  QWidget* canvas = panel.findChild<QWidget*>(QStringLiteral("imgTreemap"));
  panel.show();
  // The panel's size that gives the picture 1920x1080 (the strip takes the rest).
  panel.resize(1920, 1200);
  QApplication::processEvents();
  panel.resize(1920, 1200 - (canvas->height() - 1080));
  QApplication::processEvents();

  auto wall = std::chrono::steady_clock::now();
  double cpu = ProcessMs();
  panel.Redraw();
  std::printf("records=%llu picture=%dx%d first_draw_ms=%.1f (processor %.1f) nodes=%zu\n",
              static_cast<unsigned long long>(n), panel.Picture().width(), panel.Picture().height(),
              Seconds(wall) * 1e3, ProcessMs() - cpu, results.Tree.NodeCount());

  // A resize that has settled: the drawing at the new size, then back.
  std::vector<double> redraws, processor;
  for (int run = 0; run < 5; ++run) {
    panel.resize(panel.width(), panel.height() + (run % 2 == 0 ? 8 : -8));
    QApplication::processEvents();
    wall = std::chrono::steady_clock::now();
    cpu = ProcessMs();
    panel.Redraw(false);
    redraws.push_back(Seconds(wall) * 1e3);
    processor.push_back(ProcessMs() - cpu);
  }
  std::printf("redraw_after_resize_ms best=%.1f median=%.1f, processor best=%.1f median=%.1f (picture %dx%d)\n",
              *std::min_element(redraws.begin(), redraws.end()), Percentile(redraws, 0.5),
              *std::min_element(processor.begin(), processor.end()), Percentile(processor, 0.5),
              panel.Picture().width(), panel.Picture().height());

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> xs(0, panel.Picture().width() - 1), ys(0, panel.Picture().height() - 1);
  std::vector<double> hits;
  hits.reserve(200000);
  size_t found = 0;
  for (int i = 0; i < 200000; ++i) {
    const QPoint p(xs(random), ys(random));
    const auto start = std::chrono::steady_clock::now();
    const TTreemapHit hit = panel.HitTest(p);
    hits.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    found += hit.Node != kNoNode;
  }
  double sum = 0;
  for (double h : hits) sum += h;
  std::printf("hit_test_us mean=%.2f p99=%.2f p99.9=%.2f max=%.1f (entries hit at %zu of %zu points)\n",
              sum / static_cast<double>(hits.size()), Percentile(hits, 0.99), Percentile(hits, 0.999),
              *std::max_element(hits.begin(), hits.end()), found, hits.size());

  const int drawsBefore = panel.DrawCount();
  const int moves = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < moves; ++i) {
    const QPointF p(xs(random), ys(random));
    QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    // The frames' damage is painted now, as the event loop would.
    QApplication::processEvents();
  }
  const double perMove = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / moves;
  std::printf("pointer_move_with_frame_us mean=%.1f; pictures drawn by %d moves: %d\n",
              perMove, moves, panel.DrawCount() - drawsBefore);
  return 0;
}
