// window_bench [FOLDER]: what the tree view costs on the offscreen platform, with the
// window's own model and delegate over the results object.
//
//   1. FOLDER (default: the walk benchmark's tree, /work/bench-data/walk-1m) is scanned;
//      from the end of the scan (Finish) to the first painted tree: the results taken
//      in, the model reset, the root opened and the rows painted.
//   2. A synthetic store with one folder of 100,000 files: opening that folder and
//      painting it; sorting its 100,000 rows by another column and painting.
//   3. Painting one screen of rows (the mean of 50), of the first tree and of the
//      100,000 rows.
//   4. Memory: resident size before the results are shown and after each step, per
//      entry of the store.
// Times are milliseconds of this thread's processor time (the window's work is all on
// it) and, in brackets, of the wall clock.
#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/scan_results.h"
#include "base/name_codec.h"
#include "bench_measure.h"
#include "synthetic_store.h"
#include "ui/file_association_details.h"
#include "ui/result_tree_model.h"
#include "ui/tree_view_delegate.h"

namespace {

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct TTimer {
  double cpu = ThreadCpuSeconds();
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  void Print(const char* what) const {
    std::printf("%-44s %8.1f ms  (%.1f ms wall)\n", what, (ThreadCpuSeconds() - cpu) * 1e3, Seconds(wall) * 1e3);
  }
};

// The view as the window sets it up.
struct TView {
  TScanResults results;
  TValueFormat format;
  TResultTreeModel model{results, format};
  QTreeView view;
  TFileAssociationDetails fass;
  TTreeViewDelegate* delegate = new TTreeViewDelegate(fass, &view);
  TView() {
    view.setModel(&model);
    view.setItemDelegate(delegate);
    view.setUniformRowHeights(true);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(1264, 600);
    view.show();
  }
  void Load(TScanOutcome&& outcome) {
    model.BeginReload();
    results.Load(std::move(outcome), {{}, {tcAllocated, true}, nullptr});
    model.EndReload();
    view.expand(model.IndexOf(results.Tree.Child(kInvisibleRoot, 0)));
  }
  void Paint() { (void)view.viewport()->grab(); }
};

void PaintScreens(TView& v, const char* what) {
  TTimer t;
  for (int i = 0; i < 50; ++i) v.Paint();
  const double cpu = (ThreadCpuSeconds() - t.cpu) * 1e3 / 50, wall = Seconds(t.wall) * 1e3 / 50;
  const int rows = v.view.viewport()->height() / std::max(1, v.view.sizeHintForRow(0));
  std::printf("%-44s %8.2f ms  (%.2f ms wall, %d rows)\n", what, cpu, wall, rows);
}

size_t Entries(const TScanResults& r) {
  size_t n = 0;
  for (const auto& s : r.m)
    if (s)
      for (const TMFT_RECORD* rec : s->FFileList) n += rec != nullptr;
  return n;
}

void ScanAndShow(const std::string& folder) {
  TScanOrchestrator scan;
  TScanEnvironment env;
  scan.Start(TScanRequest::Of(DT_FOLDER, NameFromBytes(folder)), env);
  while (!scan.Poll().Finished) scan.WaitForNews(50);
  TView v;
  long before = 0;
  {
    TTimer t;
    TScanOutcome outcome = scan.Finish();
    t.Print("  the engine's part: Finish");
    before = ResidentKb();
    TTimer load;
    v.model.BeginReload();
    v.results.Load(std::move(outcome), {{}, {tcAllocated, true}, nullptr});
    v.model.EndReload();
    load.Print("  the results object's part: Load");
    TTimer view;
    v.view.expand(v.model.IndexOf(v.results.Tree.Child(kInvisibleRoot, 0)));
    v.Paint();
    view.Print("  the view's part: open the root, paint");
    t.Print("scan end to the first painted tree");
  }
  const size_t n = Entries(v.results);
  std::printf("%-44s %8zu\n", "entries", n);
  std::printf("%-44s %8.1f bytes/entry\n", "memory beyond the store, tree shown",
              (ResidentKb() - before) * 1024.0 / static_cast<double>(n));
  PaintScreens(v, "painting the tree's first rows");
}

void HundredThousandSiblings() {
  constexpr int kFiles = 100000;
  auto store = std::make_unique<TNTFS_FILES>(u"/bench", true);
  uint64_t recno = FIRST_FREE_RECNO;
  const char16_t* const exts[] = {u".txt", u".jpg", u".pdf", u".dat"};
  PMFT_RECORD root = AddSyntheticRecord(*store, nullptr, true, recno, u"/bench", 0);
  store->MFTRoot = root;
  PMFT_RECORD big = AddSyntheticRecord(*store, root, true, recno, u"big", 0);
  for (uint64_t i = 0; i < kFiles; ++i) {
    PMFT_RECORD r = AddSyntheticRecord(*store, big, false, recno, SyntheticName(i, false, exts), i * 7919 % 1000003);
    r->ModifiedDate = 40000 + static_cast<double>(i * 104729 % 10000) / 7.0;
  }
  store->CalculateDirSizes(true, false, true, false, false);
  TScanOutcome outcome;
  outcome.m.push_back(std::move(store));
  outcome.ds.resize(1);
  const long before = ResidentKb();
  TView v;
  v.Load(std::move(outcome));
  v.Paint();
  const QModelIndex folder = v.model.index(0, 0, v.model.index(0, 0));
  {
    TTimer t;
    v.view.expand(folder);
    v.Paint();
    t.Print("opening a folder of 100,000 files");
  }
  v.view.scrollTo(v.model.index(500, 0, folder));
  for (const TTreeSort sort : {TTreeSort{tcFolder, false}, TTreeSort{tcModified, true}, TTreeSort{tcSize, true}}) {
    TTimer t;
    v.model.SetSort(sort);
    v.Paint();
    t.Print(("sorting them by column " + std::to_string(sort.Column)).c_str());
  }
  PaintScreens(v, "painting one screen of the 100,000 rows");
  std::printf("%-44s %8.1f bytes/entry\n", "memory beyond the store, 100,000 rows open",
              (ResidentKb() - before) * 1024.0 / (kFiles + 2));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char arg0[] = "window_bench";
  char* qtArgv[] = {arg0, nullptr};
  QApplication app(qtArgc, qtArgv);
  const std::string folder = argc > 1 ? argv[1] : "/work/bench-data/walk-1m";
  ScanAndShow(folder);
  HundredThousandSiblings();
  std::printf("%-44s %8ld MB\n", "peak resident size", PeakRssKb() / 1024);
  return 0;
}
