// treemap_bench [N | FOLDER]: draws the treemap of a store of N synthetic records
// (default 1,000,000; the folder tree of store_bench: fan-out 4, depth 9, files spread
// over the folders), or of FOLDER as the folder walk reads it (the walk benchmark's tree:
// treemap_bench /work/bench-data/walk-1m), at 1920x1080 and 7680x4320, with and without
// names, on one thread. Prints
// milliseconds of CPU time for the layout alone (the same walk without pixels), the whole drawing
// (layout + shading + labels) and the PNG encoding. The first drawing also makes the
// tree's nodes on demand and is reported on its own.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>

#include <filesystem>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "synthetic_store.h"
#include "query/file_type_stats.h"
#include "tree/result_tree.h"
#include "treemap/png_writer.h"
#include "treemap/treemap_render.h"
#include "ui/qt_treemap_text.h"

namespace {

// CPU time of this thread: the figures stay meaningful on a machine busy with other work.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double Ms(double since) { return CpuMs() - since; }

const char16_t* const kExts[] = {u".txt", u".jpg", u".pdf", u".dat", u".log", u".mp4", u".cpp",
                                 u".iso", u".zip", u".mp3", u".png", u".doc", u".exe", u".dll"};

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "1000000";
  TNTFS_FILES_ARRAY m;
  std::error_code ec;
  if (std::filesystem::is_directory(arg, ec)) {
    m.push_back(TNTFS_FILES::CreateSlow(NameFromBytes(arg)));
    m[0]->ProcessMFTRecords();
    m[0]->CalculateDirSizes(true, false, false, false, false);
  } else {
    m.push_back(std::make_unique<TNTFS_FILES>(u"/bench", true));
    BuildFolderTreeStore(*m[0], std::strtoull(arg.c_str(), nullptr, 10), kExts);
  }
  size_t n = 0;
  for (const TMFT_RECORD* r : m[0]->FFileList) n += r != nullptr;
  std::vector<TDiskSizeInfo> ds(1);
  TResultTree tree;
  tree.LoadTree(m);
  tree.SetSort({tcAllocated, true});
  TFileTypeStats stats;
  auto t0 = CpuMs();
  stats.BuildFileTypeStats(m);
  const double statsMs = Ms(t0);
  TTreemapColors colors;
  colors.SetExtSizesTop12(stats.ExtSizesTop12);
  TValueFormat format;
  TTreemapRenderer renderer(tree, m, ds, colors, format);
  EnsureGuiApplication();
  TQtTreemapText text(TreemapLabelFont(QGuiApplication::font()));

  std::printf("records=%llu file_type_stats_ms=%.1f\n", static_cast<unsigned long long>(n), statsMs);
  struct TSize {
    int w, h;
  } sizes[] = {{1920, 1080}, {7680, 4320}};
  bool first = true;
  for (const TSize& size : sizes) {
    TTreemapBitmap bitmap(size.w, size.h);
    for (bool names : {false, true}) {
      renderer.Text = names ? &text : nullptr;
      TTreemapDrawSettings s;
      s.Export = true;
      if (first) {
        t0 = CpuMs();
        renderer.Draw(bitmap, s);
        std::printf("first drawing (makes the nodes it reaches) %dx%d: %.1f ms, nodes=%zu\n",
                    size.w, size.h, Ms(t0), tree.NodeCount());
        first = false;
      }
      // Best of three, so that one-off page faults do not count.
      double layout = 1e9, draw = 1e9;
      for (int run = 0; run < 3; ++run) {
        s.GeometryOnly = true;
        t0 = CpuMs();
        renderer.Draw(bitmap, s);
        layout = std::min(layout, Ms(t0));
        s.GeometryOnly = false;
        t0 = CpuMs();
        renderer.Draw(bitmap, s);
        draw = std::min(draw, Ms(t0));
      }
      std::printf("%dx%d names=%s  layout_ms=%.1f  draw_ms=%.1f (shading and labels %.1f)\n",
                  size.w, size.h, names ? "yes" : "no ", layout, draw, draw - layout);
    }
    // The screen's mode: 4-pixel margin, every second column shaded.
    renderer.Text = nullptr;
    renderer.Shading.tm_FastDraw = true;
    TTreemapDrawSettings screen;
    double draw = 1e9;
    for (int run = 0; run < 3; ++run) {
      t0 = CpuMs();
      renderer.Draw(bitmap, screen);
      draw = std::min(draw, Ms(t0));
    }
    renderer.Shading.tm_FastDraw = false;
    std::printf("%dx%d screen (fast columns, no names) draw_ms=%.1f\n", size.w, size.h, draw);
    const std::string file = "/tmp/treemap_bench.png";
    t0 = CpuMs();
    WritePng(bitmap, file);
    std::printf("%dx%d png_ms=%.1f\n", size.w, size.h, Ms(t0));
    std::remove(file.c_str());
  }
}
