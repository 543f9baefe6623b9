// Draws the treemap into a 24-bit bitmap: every file a cushion-shaded rectangle in its
// extension's colour, folders visible through the ridges of their contents and, with
// names shown, a name band and a thin frame; each source may be followed by a lighter
// box for the volume's free space. The window's panel and the PNG export use the same
// renderer; only the margin and the fast column mode differ.
//
// The renderer walks the tree from the top and lays out each folder's children just
// before drawing them (treemap_layout.h), so subtrees smaller than a pixel cost nothing.
// Called on the main thread: it reads the tree and writes the nodes' TreemapCache. The
// calling thread draws the labelled top of the tree; the subtrees below, which cover
// pixels no other subtree covers, are then shared out to one thread per processor. The
// picture and the rectangles are the same for any number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/ntfs_files.h"
#include "export/value_format.h"
#include "tree/result_tree.h"
#include "treemap/cushion.h"
#include "treemap/treemap_bitmap.h"
#include "treemap/treemap_colors.h"
#include "treemap/treemap_layout.h"
#include "treemap/treemap_text.h"

struct TTreemapDrawSettings {
  bool ShowFreeSpace = false;  // drawn only when not zoomed
  bool ShowAllocated = false;  // measure by allocated size (actShowAllocatedSize)
  bool ShowNames = true;       // labels and frames (actShowTreemapFilenames)
  bool Grayscale = false;      // one grey for everything, pure cosine shading
  bool Export = false;         // no margin and every column shaded (no fast drawing)
  int Dpi = 96;                // label limits are scaled from 96 dots per inch
  TNodeId TreemapRoot = kNoNode;  // zoom root, or kNoNode
  // Walks and lays out the tree exactly as a drawing does but writes no pixels: the
  // geometry alone, for timing it apart from the shading.
  bool GeometryOnly = false;
};

class TTreemapRenderer {
 public:
  TTreemapRenderer(TResultTree& tree, const TNTFS_FILES_ARRAY& m,
                   const std::vector<TDiskSizeInfo>& ds, TTreemapColors& colors,
                   const TValueFormat& format);

  // Process-wide shading values; a drawing never changes them (grayscale works on a
  // copy). tm_FastDraw is taken from here for the screen and ignored for an export.
  TShadingParams Shading;
  // Draws labels when set and names are shown; nil draws no text at all.
  TTreemapTextPainter* Text = nullptr;
  // The caption that replaces a drive source's root label (the drive list's entry),
  // when there is one.
  std::function<std::optional<std::u16string>(const TNTFS_FILES* store)> RootCaption;
  // Percent of a source with more than 1,000,000 records drawn so far, whenever it
  // moved by 20 or more (the window keeps responsive from here).
  std::function<void(int percent)> OnProgress;
  // Threads a drawing may use; 0 takes one per processor (at most 8).
  unsigned Threads = 0;

  // Draws the whole treemap into `bitmap` (which sets the size). Every rectangle of an
  // earlier drawing is discarded first: afterwards exactly the nodes of this drawing
  // have a TreemapCache. The tree is drawn in
  // descending size order: when it is not sorted by "% of Parent", "Size" or
  // "Allocated" descending, each folder's children are drawn by "Allocated" descending.
  // The tree's own order is never changed.
  void Draw(TTreemapBitmap& bitmap, const TTreemapDrawSettings& settings);

  // Results of the last drawing.
  std::vector<TctRectangle> FreeSpaceRect;  // left, right, top, bottom per source
  std::u16string StripText;                 // the caption above the treemap
  // Label limits of the last unzoomed drawing (a zoomed one reuses them).
  int iTREEMAPTEXTHEIGHT = 12;
  int iTREEMAPTEXTMINWIDTH = 80;

  // Nesting deeper than this is not drawn: keeps a pathological tree (a chain of
  // single-child folders, e.g. from an untrusted CSV file) from exhausting the stack.
  static constexpr int kMaxDrawDepth = 4096;

 private:
  struct TRect {
    float Left, Right, Top, Bottom;
  };
  // One subtree to draw: the arguments of its DrawTreemapNode call.
  struct TSubtree {
    TNodeId Node;
    TRect Rect;
    float H;
    TCushionSurface Surface;
    int Depth;
  };
  // A run of consecutive siblings' subtrees drawn by one thread, in order.
  struct TTask {
    size_t Begin, End;  // in FDeferred
    size_t Resume;      // first subtree the calling thread redraws afterwards, or End
    float Area;         // pixels of its subtrees
  };
  // What each thread of a drawing keeps for itself.
  struct TLane {
    TTreemapColors* Colors = nullptr;  // its own copy on a helper thread (the lookup caches)
    std::optional<TTreemapColors> OwnColors;
    // The calling thread's first pass: subtrees that draw no text go to FDeferred.
    bool Splitting = false;
    // A helper thread cannot make a tree node's children: it stops (returns false) at a
    // folder whose children are not made yet, and the calling thread redraws that task's
    // rest afterwards.
    bool MayMakeChildren = true;
    uint64_t Skipped = 0;  // records counted for progress, not yet added to FCount
    // Children lists by nesting depth, reused from drawing to drawing; a deque so that
    // growing it never moves the lists of the levels above.
    std::deque<std::vector<TLayoutItem>> Items;
    std::deque<std::vector<TNodeId>> Ids;
    std::vector<float> Scratch;
  };

  void DrawSubtreeRoot(TNodeId root, TRect rect);
  bool DrawTreemapNode(TLane& lane, bool isTop, TNodeId node, TRect rect, float h, float f,
                       TCushionSurface surface, int depth);
  bool LabelFits(const TPixelRect& r) const;
  bool Deferrable(const TSubtree& s) const;
  void Defer(const TSubtree& child, bool& ownTask);
  void DrawDeferred(unsigned threads);
  void DrawFreeSpace(size_t source, const TctRectangle& box);
  void DrawFolderLabel(TNodeId node, const TPixelRect& r);
  void DrawLeafLabel(const TMFT_RECORD& rec, const TPixelRect& r);
  void DrawFittedLine(const std::vector<std::u16string>& words, const std::u16string& last,
                      int left, int top, int right, int bottom);
  void DrawFrame(const TPixelRect& r);
  void CountSkipped(TLane& lane, TNodeId node);
  void ReportProgress();
  std::u16string SizeText(uint64_t bytes) const { return FFormat.FormatSize(bytes); }

  TResultTree& FTree;
  const TNTFS_FILES_ARRAY& FStores;
  const std::vector<TDiskSizeInfo>& FDiskSizes;
  TTreemapColors& FColors;
  const TValueFormat& FFormat;

  // State of the drawing in progress.
  TTreemapBitmap* FBitmap = nullptr;
  TTreemapColors* FActiveColors = nullptr;
  TShadingParams FParams;
  bool FNames = false;
  bool FAllocated = false;
  bool FPixels = true;
  bool FSortChildren = false;  // the tree is not in a size order: sort each list here
  const TNTFS_FILES* FStore = nullptr;  // store of the source being drawn
  bool FCounting = false;
  std::atomic<uint64_t> FCount = 0;
  uint64_t FRecords = 0;
  int FLastPercent = 0;
  TLane FMain;  // the calling thread's lane
  // The first pass's subtrees left for the threads, and their runs.
  std::vector<TSubtree> FDeferred;
  std::vector<TTask> FTasks;
  float FSplitArea = 0;  // a subtree up to this many pixels is one thread's work
};

// Integer multiply-divide rounded to the nearest integer (how label limits scale with
// the screen's density).
int MulDiv(int number, int numerator, int denominator);
