// Treemap pictures as PNG files, of any size and independent of the window: the
// drawing-to-file path shared by the window's "Save Treemap Image" and the headless
// command line (treemapimagefile and its companions). An exported picture has no margin,
// shades every column, and may be drawn in one grey.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "query/file_type_stats.h"
#include "tree/result_tree.h"
#include "treemap/treemap_colors.h"
#include "treemap/treemap_render.h"

// Draws with `renderer` at width x height (settings.Export is implied) and writes the
// PNG to `fileName`, creating its folder. When a bitmap of that size cannot be made: a
// headless run fails with EBitmapError (nobody would see a quietly smaller picture);
// otherwise `reportBitmapError` gets the reason and the picture is drawn at 1920 x 1080.
// A file that cannot be written throws std::runtime_error naming the file and the
// reason. Returns the size actually drawn.
struct TImageSize {
  int Width;
  int Height;
};
TImageSize DrawTreemapToFile(TTreemapRenderer& renderer, TTreemapDrawSettings settings, int width,
                             int height, const std::string& fileName, bool headless,
                             const std::function<void(const std::string&)>& reportBitmapError = {});

// The image file name as the command line gives it, made ready for writing: an
// extension other than ".png" (any case) is replaced by ".png", then %d/%t become the
// run's start date and time.
std::string TreemapImageFileName(std::string_view given, const std::tm& start);

// The treemap options of a headless run.
struct TTreemapImageOptions {
  std::string File;  // treemapimagefile, as given
  int Width = 1920;
  int Height = 1080;
  bool Gray = false;           // treemapimagegray
  bool FreeSpace = false;      // treemapimagefreespace
  bool ShowAllocated = false;  // treemapimageshowallocated
};

// Everything a headless image needs besides its options. The tree is loaded from `m`;
// `ds` holds each store's disk figures.
struct TTreemapImageSources {
  TResultTree& Tree;
  const TNTFS_FILES_ARRAY& m;
  const std::vector<TDiskSizeInfo>& ds;
  // The configuration's main section: colours and decimal places come from there.
  TConfigValueReader Config;
  // The command-line filters, which the file-type statistics (and so the colours by
  // size) follow in a headless run; nil for none.
  const THeadlessFileTypeFilter* Filter = nullptr;
  // Draws the labels; nil draws the picture without names.
  TTreemapTextPainter* Text = nullptr;
  int Dpi = 96;
};

// The headless image step: reloads the colours from the configuration, rebuilds the
// file-type statistics, draws the picture with names (largest entries first, whatever
// the tree's order) and writes it (an empty result, all hidden by a filter, gives the
// bare background). Returns the name of the file written. Every failure (bitmap, file)
// throws with a message for standard error; nothing ever waits for a user.
std::string WriteTreemapImage(const TTreemapImageOptions& options, const std::tm& startTime,
                              const TTreemapImageSources& sources);
