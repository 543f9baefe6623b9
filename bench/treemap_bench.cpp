// treemap_bench [N | FOLDER]: draws the treemap of a store of N synthetic records
// (default 1,000,000; the folder tree of store_bench: fan-out 4, depth 9, files spread
// over the folders), or of FOLDER as the folder walk reads it (the walk benchmark's tree:
// treemap_bench /work/bench-data/walk-1m), at 1920x1080 and 7680x4320, with and without
// names, on one thread. Prints
// milliseconds of CPU time for the layout alone (the same walk without pixels), the whole drawing
// (layout + shading + labels) and the PNG encoding (wall and processor time, and the
// file size, against the former row-by-row encoding). The first drawing also makes the
// tree's nodes on demand and is reported on its own.
#include <png.h>
#include <time.h>

#include <csetjmp>
#include <zlib.h>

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

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double WallMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The reference: libpng filters and compresses row by row on one thread, trying every
// filter on each row, at zlib's fastest level.
void WritePngRowByRow(const TTreemapBitmap& bitmap, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < bitmap.Height(); ++y) png_write_row(png, const_cast<png_bytep>(bitmap.Row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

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
    // The encoding the pictures use, a few neighbours, and libpng writing row by row with
    // every filter tried on each row (how the pictures were written before): best of three
    // each, wall time (the bands are compressed on every processor) and processor time.
    struct TCandidate {
      const char* Name;
      TPngEncoding Encoding;
      bool RowByRow = false;
    } candidates[] = {
        {"used: Paeth, literals and runs coded here, in bands", {}},
        {"before: libpng row by row, level 1, all filters", {}, true},
        {"Paeth, zlib level 1 run lengths, in bands", {PNG_FILTER_PAETH, false, 1, Z_RLE}},
        {"every filter by row, zlib level 1 filtered, in bands", {PNG_ALL_FILTERS, false, 1, Z_FILTERED}},
        {"Paeth, zlib level 1 Huffman only, in bands", {PNG_FILTER_PAETH, false, 1, Z_HUFFMAN_ONLY}},
        {"up, literals and runs coded here, in bands", {PNG_FILTER_UP, true}},
        {"sub, literals and runs coded here, in bands", {PNG_FILTER_SUB, true}},
    };
    const std::string file = "/tmp/treemap_bench.png";
    for (const TCandidate& c : candidates) {
      double wall = 1e9, cpu = 1e9;
      for (int run = 0; run < 3; ++run) {
        const double w0 = WallMs(), c0 = ProcessCpuMs();
        if (c.RowByRow)
          WritePngRowByRow(bitmap, file);
        else
          WritePng(bitmap, file, c.Encoding);
        wall = std::min(wall, WallMs() - w0);
        cpu = std::min(cpu, ProcessCpuMs() - c0);
      }
      std::error_code sizeError;
      const auto bytes = std::filesystem::file_size(file, sizeError);
      std::printf("%dx%d png_ms=%.1f cpu_ms=%.1f bytes=%llu  (%s)\n", size.w, size.h, wall, cpu,
                  static_cast<unsigned long long>(sizeError ? 0 : bytes), c.Name);
    }
    std::remove(file.c_str());
  }
}
