// A small results tree for treemap tests (one source with folders, a file group, an
// empty file and a file without extension), and the comparison of a drawn bitmap with a
// golden PNG. Set QV_UPDATE_GOLDEN=1 to write the golden files instead of comparing.
#pragma once

#include <png.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "query/file_type_stats.h"
#include "support/store_builder.h"
#include "tree/result_tree.h"
#include "treemap/png_writer.h"
#include "treemap/treemap_bitmap.h"
#include "treemap/treemap_colors.h"

// What a drawing reads: the stores, the tree over them and the colours by file type.
struct TTreemapSources {
  // After the stores are filled: the tree and the colours follow them.
  void Load() {
    tree.LoadTree(m);
    stats.BuildFileTypeStats(m);
    colors.SetExtSizesTop12(stats.ExtSizesTop12);
  }

  TNTFS_FILES_ARRAY m;
  std::vector<TDiskSizeInfo> ds;
  TResultTree tree;
  TFileTypeStats stats;
  TTreemapColors colors;
};

struct TTreemapFixture : TTreemapSources {
  TTreemapFixture() {
    TStoreBuilder b(u"/data");
    auto file = [&](PMFT_RECORD parent, const std::u16string& name, uint64_t size) {
      return b.File(parent, name, size, (size + 4095) / 4096 * 4096);
    };
    docs = b.Folder(b.root, u"docs");
    file(docs, u"report.pdf", 300000);
    file(docs, u"notes.txt", 120000);
    PMFT_RECORD old = b.Folder(docs, u"old");
    file(old, u"a.txt", 40000);
    file(old, u"b.txt", 20000);
    PMFT_RECORD media = b.Folder(b.root, u"media");  // six files: a file group
    file(media, u"song.mp3", 500000);
    file(media, u"clip.mp4", 900000);
    file(media, u"photo.jpg", 200000);
    file(media, u"photo2.jpg", 150000);
    file(media, u"photo3.jpg", 100000);
    file(media, u"photo4.jpg", 60000);  // no two types of equal total
    file(b.root, u"README", 80000);
    empty = file(b.root, u"empty.dat", 0);
    b.Totals();
    m.push_back(std::move(b.store));
    TDiskSizeInfo info;
    info.itempath = u"/data";
    info.hastotalandfreespace = true;
    info.totalspace = 4000000;
    info.freespace = 1500000;
    ds.push_back(info);
    Load();
  }

  PMFT_RECORD docs = nullptr;
  PMFT_RECORD empty = nullptr;
};

// The node showing `record`, searched through the whole tree.
inline TNodeId NodeOf(TResultTree& tree, const TMFT_RECORD* record) {
  tree.MakeAllChildren();
  for (TNodeId n = 1; n < tree.NodeCount(); ++n)
    if (tree.Data(n).Record == record) return n;
  return kNoNode;
}

// Reads a PNG into a bitmap (nil when it cannot be read).
inline std::unique_ptr<TTreemapBitmap> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  image.format = PNG_FORMAT_BGR;
  auto b = std::make_unique<TTreemapBitmap>(static_cast<int>(image.width),
                                            static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, b->Bits(), static_cast<png_int_32>(b->Stride()),
                             nullptr))
    return nullptr;
  return b;
}

// Compares two pictures pixel for pixel; returns a message naming the first difference,
// or "" when equal.
inline std::string CompareBitmaps(const TTreemapBitmap& b, const TTreemapBitmap& expected) {
  if (expected.Width() != b.Width() || expected.Height() != b.Height()) return "sizes differ";
  int differing = 0;
  std::string first;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (expected.Pixel(x, y) != b.Pixel(x, y) && differing++ == 0)
        first = "first at " + std::to_string(x) + "," + std::to_string(y);
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ, " + first;
}

// Compares with tests/<folder>/golden/<name>.png pixel for pixel; returns a message
// naming the first difference, or "" when equal.
inline std::string CompareWithGolden(const TTreemapBitmap& b, const std::string& folder,
                                     const std::string& name) {
  const std::string path = std::string(QV_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name + ".png";
  if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    WritePng(b, path);
    return "";
  }
  const auto golden = ReadPng(path);
  if (!golden) return "cannot read " + path;
  const std::string difference = CompareBitmaps(b, *golden);
  return difference.empty() ? "" : path + ": " + difference;
}
